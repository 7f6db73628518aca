// The status the page is told: its JSON, and the changes that move it, overlapping checks included.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/update_status.hpp"

namespace mrv::app {
namespace {

using namespace std::chrono;

// Builds 2026-12-13T04:13:08 UTC moved on by `ns_past` nanoseconds, so at(0) has no fraction, and
// at(1) and at(2) are distinct instants that tell two checks apart.
Instant at(std::int64_t ns_past) {
    return sys_days(year(2026) / 12 / 13) + hours(4) + minutes(13) + seconds(8) + nanoseconds(ns_past);
}

TEST(UpdateStatus, JsonAtStartAndFull) {
    UpdateStatus status;
    status.current = "1.3.2";
    status.channel = "stable";
    // Comparing the dumped text pins the order of the keys as well as their values. Unset fields
    // are written as null, not left out.
    EXPECT_EQ(update_status_json(status).dump(),
              R"({"current":"1.3.2","channel":"stable","available":null,"atStart":false,"checking":false,)"
              R"("lastCheck":null,"installing":null,"error":null})");

    status.available = UpdateSummary{.version = "1.3.3", .notes = "Faster routes", .date = "2026-12-01T10:00:00+02:00"};
    status.at_start = true;
    status.last_check = at(0);
    // The largest unsigned 64-bit value has to come out digit for digit; a detour through a double
    // would round it up to 18446744073709551616.
    status.installing = InstallProgress{.got = 18446744073709551615ULL, .total = std::nullopt};
    status.error = "no";
    EXPECT_EQ(update_status_json(status).dump(),
              R"({"current":"1.3.2","channel":"stable","available":{"version":"1.3.3","notes":"Faster routes",)"
              R"("date":"2026-12-01T10:00:00+02:00"},"atStart":true,"checking":false,)"
              R"("lastCheck":"2026-12-13T04:13:08Z","installing":{"got":18446744073709551615,"total":null},)"
              R"("error":"no"})");
    status.available = UpdateSummary{.version = "1.3.3", .notes = std::nullopt, .date = std::nullopt};
    status.installing = InstallProgress{.got = 5, .total = 10};
    const auto shown = update_status_json(status);
    EXPECT_EQ(shown["available"].dump(), R"({"version":"1.3.3","notes":null,"date":null})");
    EXPECT_EQ(shown["installing"].dump(), R"({"got":5,"total":10})");
}

TEST(UpdateStatus, LastCheckFractions) {
    struct Case {
        std::int64_t ns;
        std::string text;
    };
    // The fraction has zero, three, six or nine digits, the shortest of these that loses nothing:
    // 123'456'000 ns fits in six digits, 123'456'700 needs all nine, and 1'000 keeps its leading
    // zeros as .000001.
    const std::vector<Case> cases = {
        {0, "2026-12-13T04:13:08Z"},
        {500'000'000, "2026-12-13T04:13:08.500Z"},
        {123'456'000, "2026-12-13T04:13:08.123456Z"},
        {123'456'700, "2026-12-13T04:13:08.123456700Z"},
        {1'000, "2026-12-13T04:13:08.000001Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        UpdateStatus status;
        status.last_check = at(c.ns);
        EXPECT_EQ(update_status_json(status)["lastCheck"], c.text);
    }
}

// Each helper returns a change, which is then applied to the cell. One cell goes through the whole
// test, so every step builds on the state left by those before it.
TEST(UpdateStatus, ChangesByTheTable) {
    StatusCell cell;
    check_started()(cell);
    EXPECT_TRUE(cell.status.checking);
    update_found({.version = "1.3.3", .notes = std::nullopt, .date = std::nullopt}, true)(cell);
    EXPECT_TRUE(cell.status.at_start);
    check_ended(at(0))(cell);
    EXPECT_FALSE(cell.status.checking);
    EXPECT_EQ(cell.status.last_check, at(0));

    // A later check that finds nothing empties `available` and `error`; `atStart` stays.
    check_started()(cell);
    // A failure records its text but keeps the update found earlier, and it does not end the
    // check: the check started above is closed further down by check_ended(at(1)).
    check_failed("down")(cell);
    EXPECT_EQ(cell.status.error, "down");
    EXPECT_TRUE(cell.status.available.has_value());
    no_update()(cell);
    EXPECT_FALSE(cell.status.available.has_value());
    EXPECT_FALSE(cell.status.error.has_value());
    EXPECT_TRUE(cell.status.at_start);
    // Passing false does not take back the `at_start` that the first find set with true.
    update_found({.version = "1.3.4", .notes = std::nullopt, .date = std::nullopt}, false)(cell);
    EXPECT_TRUE(cell.status.at_start);
    check_ended(at(1))(cell);

    install_started()(cell);
    EXPECT_EQ(update_status_json(cell.status)["installing"].dump(), R"({"got":0,"total":null})");
    install_progress({.got = 7, .total = 9})(cell);
    EXPECT_EQ(update_status_json(cell.status)["installing"].dump(), R"({"got":7,"total":9})");
    // A failed install drops its progress and leaves the reason in `error`.
    install_failed("broken")(cell);
    EXPECT_FALSE(cell.status.installing.has_value());
    EXPECT_EQ(cell.status.error, "broken");
    // Unlike the other unset fields, `staged` has no key at all until an install is staged.
    EXPECT_FALSE(update_status_json(cell.status).contains("staged"));

    // The error "broken" is still set here; it must be gone once the new install is staged.
    install_started()(cell);
    install_staged("/data/updates/marovane.tar.gz")(cell);
    EXPECT_FALSE(cell.status.installing.has_value());
    EXPECT_FALSE(cell.status.error.has_value());
    const auto staged = update_status_json(cell.status);
    // back() gives the value of the last key, so this checks the path and its position together.
    EXPECT_EQ(staged.back(), "/data/updates/marovane.tar.gz") << "the last key, after error";
    EXPECT_TRUE(staged["error"].is_null());
    install_started()(cell);
    EXPECT_FALSE(cell.status.staged.has_value()) << "a new install clears it";
}

// Two checks overlap, so the running ones go from 2 to 1 to 0. A plain flag cleared by the first
// end would report false too early. `last_check` moves at each end, even while another check runs.
TEST(UpdateStatus, CheckingWhileAnyCheckRuns) {
    StatusCell cell;
    check_started()(cell);
    check_started()(cell);
    check_ended(at(1))(cell);
    EXPECT_TRUE(cell.status.checking) << "the second check still runs";
    EXPECT_EQ(cell.status.last_check, at(1));
    check_ended(at(2))(cell);
    EXPECT_FALSE(cell.status.checking);
    EXPECT_EQ(cell.status.last_check, at(2));
}

}  // namespace
}  // namespace mrv::app
