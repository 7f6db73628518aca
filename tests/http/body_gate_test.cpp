// How much of a body the server keeps: the common limit for every request but the program's own
// page's save, which may send up to 512 MiB.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http/body_gate.hpp"

namespace mrv::http {
namespace {

// The larger limit needs all of these at once: the right method, the exact save path with or
// without a query, a single loopback Host with a served port and, if an Origin is sent, a single
// one that matches. Each case given the common limit breaks one of them.
TEST(BodyGate, KeepsALargeBodyOnlyForTheOwnPagesSave) {
    add_served_port(43117);
    struct Case {
        std::string name;
        RequestHead head;
        std::size_t kept;
    };
    // Both amounts are one byte above their limit, so a body cut there is still longer than the
    // limit and can be told from one that just fits.
    const std::size_t common = kBodyLimit + 1;
    const std::size_t save = kSaveBodyLimit + 1;
    const std::vector<Case> cases{
        {"the page's save", {true, "/api/app/save?name=a.gpx", {"127.0.0.1:43117"}, {"http://127.0.0.1:43117"}}, save},
        {"a save without Origin", {true, "/api/app/save?name=a.gpx", {"localhost:43117"}, {}}, save},
        {"a save named with localhost in capitals",
         {true, "/api/app/save", {"LOCALHOST:43117"}, {"http://localhost:43117"}},
         save},
        {"a foreign site", {true, "/api/app/save?name=a", {"127.0.0.1:43117"}, {"https://example.com"}}, common},
        {"a null origin", {true, "/api/app/save?name=a", {"127.0.0.1:43117"}, {"null"}}, common},
        {"another loopback port's page",
         {true, "/api/app/save", {"127.0.0.1:43117"}, {"http://127.0.0.1:43118"}},
         common},
        {"a port this process does not serve", {true, "/api/app/save", {"127.0.0.1:43118"}, {}}, common},
        {"a foreign host", {true, "/api/app/save", {"evil.example:43117"}, {}}, common},
        {"two hosts", {true, "/api/app/save", {"127.0.0.1:43117", "127.0.0.1:43117"}, {}}, common},
        {"two origins",
         {true, "/api/app/save", {"127.0.0.1:43117"}, {"http://127.0.0.1:43117", "http://127.0.0.1:43117"}},
         common},
        {"a port with a sign", {true, "/api/app/save", {"127.0.0.1:+43117"}, {}}, common},
        {"another method", {false, "/api/app/save", {"127.0.0.1:43117"}, {}}, common},
        {"another route", {true, "/api/app/alarm", {"127.0.0.1:43117"}, {}}, common},
        {"a longer path", {true, "/api/app/saves", {"127.0.0.1:43117"}, {}}, common},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT lets the loop go on after a failed case, so the port below is always taken off
        // the list.
        EXPECT_EQ(body_bytes_kept(c.head), c.kept);
    }
    // The served ports are shared by the whole process. Removing this one keeps it from other
    // tests and shows that the first case, accepted above, loses its larger limit at once.
    remove_served_port(43117);
    EXPECT_EQ(body_bytes_kept(cases.front().head), common);
}

}  // namespace
}  // namespace mrv::http
