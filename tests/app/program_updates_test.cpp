// The program's own update service: the first check after start against an HTTPS manifest, and
// an update address that is no address.
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "file_host.hpp"
#include "home_files.hpp"
#include "program_process.hpp"
#include "support/free_ports.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"
#include "update_fixture.hpp"

namespace mrv::app::test {
namespace {

using nlohmann::json;
using test_support::free_ports;
using test_support::get;
using test_support::TempDir;

// Starts the program on a throwaway home and asks its /api/app/update endpoint over loopback what
// the update service has found. The settings file must hold the update address before the program
// starts, and for the first test the manifest must already be on the TLS file host by then. The
// endpoint is polled while the program runs. The log lines are judged after stop(), by searching
// or counting in the error output.
std::string host_header(std::uint16_t port) { return fmt::format("Host: 127.0.0.1:{}", port); }

// Each call picks a port anew, so the tests ask the running program for its port instead of
// remembering this one.
void write_settings(const Home& home, const std::string& update_url) {
    write_bytes(
        home.settings(),
        json{{"port", free_ports()}, {"fetch", false}, {"filesUrl", "http://127.0.0.1:9/"}, {"updateUrl", update_url}}
            .dump());
}

// Overlapping matches count too, since the search resumes one character after the last start: "aa"
// is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ProgramUpdates, TheFirstCheckFindsTheUpdate) {
    TempDir dir("mrv-app-updates");
    const auto tls = test_support::make_tls(dir.path() / "tls");
    auto host = filehost::FileHost::start(dir.path() / "host", {}, 0, std::nullopt,
                                          filehost::TlsFiles{tls.certificate, tls.key});
    ASSERT_TRUE(host) << host.error().chain();
    // The download address inside the manifest carries the host's own address, so the manifest can
    // be built only once the host has started.
    const std::string manifest =
        json{{"version", "1.3.3"},
             {"notes", "Faster routes"},
             {"pub_date", "2026-12-14T09:00:00Z"},
             {"platforms",
              {{"linux-x86_64", {{"url", (*host)->address() + "p/marovane-1.3.3.tar.gz"}, {"signature", "s"}}}}}}
            .dump();
    write_bytes(dir.path() / "host/m/latest.json", manifest);
    const Home home{dir.path()};
    write_settings(home, (*host)->address() + "m/latest.json");

    // The host's certificate is made for this test, so the program must be given its CA, or the
    // HTTPS check would fail.
    ProgramProcess program(program_environment(home, {{"CURL_CA_BUNDLE", tls.ca.string()}}));
    ASSERT_TRUE(program.running()) << program.err();
    const auto port = program.port().value_or(0);
    json status;
    // Waits up to 300 rounds of 100 ms, about 30 seconds. If no check is recorded by then, the
    // loop just ends and the expectations below fail.
    for (int i = 0; i < 300; ++i) {
        status = json::parse(get(port, "/api/app/update", {host_header(port)}).body);
        if (!status["lastCheck"].is_null()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(status["available"]["version"], "1.3.3");
    EXPECT_TRUE(status["atStart"].get<bool>());
    EXPECT_FALSE(status["checking"].get<bool>());
    EXPECT_TRUE(status["lastCheck"].get<std::string>().ends_with("Z"));
    EXPECT_TRUE(status["error"].is_null());
    program.stop();
    EXPECT_NE(program.err().find("an update is out version=1.3.3"), std::string::npos) << program.err();
    // Headless, each of the three statuses is logged instead of reaching a page.
    EXPECT_EQ(count(program.err(), "no window for window.dispatchEvent(new CustomEvent('mrv:app', { detail: { update:"),
              3U)
        << program.err();
    EXPECT_EQ(count(program.err(), "dialog \"Updates\""), 0U);
}

TEST(ProgramUpdates, NotAnAddressIsNeverChecked) {
    TempDir dir("mrv-app-updates");
    const Home home{dir.path()};
    write_settings(home, "not a url");
    ProgramProcess program(program_environment(home));
    ASSERT_TRUE(program.running()) << program.err();
    const auto port = program.port().value_or(0);
    const auto status = json::parse(get(port, "/api/app/update", {host_header(port)}).body);
    // The whole object is compared, so a key added to or dropped from the answer fails here too.
    EXPECT_EQ(status, json::parse(R"({"current":"1.3.2","channel":"stable","available":null,"atStart":false,)"
                                  R"("checking":false,"lastCheck":null,"installing":null,"error":null})"));
    program.stop();
    // Exactly once: neither silence nor a repeated complaint about the bad address passes.
    EXPECT_EQ(count(program.err(), "the update address not a url"), 1U) << program.err();
    EXPECT_EQ(count(program.err(), "updates checked at start"), 0U);
}

}  // namespace
}  // namespace mrv::app::test
