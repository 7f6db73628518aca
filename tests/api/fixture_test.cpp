// The fixture's data directory as the API reads it at start: two GFS cycles with a uniform west
// wind, and the options of its command line.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/build_state.hpp"
#include "fixture_options.hpp"
#include "fixture_runs.hpp"
#include "fixture_writer.hpp"
#include "mirror_options.hpp"
#include "state_fixture.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono;

// Writes the fixture and loads it through build_state, so the files are judged by what the API
// makes of them. One uniform wind makes the wanted answer the same at each place and hour.
TEST(Fixture, RunsLoadAsTwoCyclesOfUniformWestWind) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    // At 13:00 the two cycles due are 00Z and 06Z. The same moment goes to the writer and to the
    // state's clock, so that both work from one time.
    const Instant now = sys_days(year(2026) / 9 / 10) + hours(13);
    auto written = fixture::write_runs(data, now);
    ASSERT_TRUE(written.has_value()) << written.error().chain();

    ApiConfig config = base_config(dir.path());
    auto built = build_state(config, feed::UtcClock::starting_at(now));
    ASSERT_TRUE(built.has_value()) << built.error().chain();
    const auto& runs = built->state->feed.runs.runs();
    // The two elements are indexed right below, so a wrong count has to end the test here.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(cycle_text(runs[0]->cycle), "2026-09-10T00Z");
    EXPECT_EQ(cycle_text(runs[1]->cycle), "2026-09-10T06Z");
    std::vector<std::uint32_t> leads;
    // The leads run from 0 to 120 with both ends included, 41 in all.
    for (std::uint32_t h = 0; h <= 120; h += 3) leads.push_back(h);
    for (const auto& run : runs) {
        EXPECT_EQ(run->leads, leads);
        EXPECT_TRUE(run->msl);
        struct Point {
            double lat, lon, hours;
        };
        // The points take in the edges and a spot between grid values: the first lead on the
        // equator, 7.5 hours between leads 6 and 9 at a negative longitude, and the last lead,
        // 120, close to the date line.
        for (const Point p : {Point{0, 0, 0}, Point{45.5, -30.25, 7.5}, Point{-60, 179.5, 120}}) {
            SCOPED_TRACE(testing::Message() << p.lat << " " << p.lon << " " << p.hours);
            auto bracket = run->bracket(p.hours);
            ASSERT_TRUE(bracket.has_value());
            auto wind = run->sample(p.lat, p.lon, *bracket);
            ASSERT_TRUE(wind.has_value());
            // The speed is divided by the metres per second in a knot, 1852/3600, so 15 knots is
            // wanted. The small tolerance leaves room for rounding in what is stored and
            // interpolated.
            EXPECT_NEAR(wind->speed / (1852.0 / 3600.0), 15.0, 0.01);
            EXPECT_NEAR(wind->direction, 270.0, 0.01);
        }
    }
}

TEST(Fixture, CyclesFollowTheDueCycle) {
    struct Case {
        std::string now;
        std::vector<std::string> cycles;
    };
    // A cycle counts as due six hours after its own time. At 12:00:00 the newest is 06Z, a second
    // earlier it is still 00Z, and the other cycle is the one six hours before it. At 03:00 on 1
    // January the 00Z cycle is only three hours old, so both come from the last day of the old
    // year.
    const std::vector<Case> cases = {
        {"2026-09-10T13:00:00Z", {"2026-09-10T00Z", "2026-09-10T06Z"}},
        {"2026-09-10T12:00:00Z", {"2026-09-10T00Z", "2026-09-10T06Z"}},
        {"2026-09-10T11:59:59Z", {"2026-09-09T18Z", "2026-09-10T00Z"}},
        {"2026-01-01T03:00:00Z", {"2025-12-31T12Z", "2025-12-31T18Z"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.now);
        std::vector<std::string> cycles;
        // The parsed time is dereferenced without a check, so each now in the table has to be
        // valid RFC 3339.
        for (const auto c : fixture::fixture_cycles(*parse_rfc3339(k.now))) cycles.push_back(cycle_text(c));
        EXPECT_EQ(cycles, k.cycles);
    }
}

TEST(Fixture, CommandLine) {
    struct Case {
        std::vector<std::string_view> args;
        std::string error;  // empty: read
    };
    // The folder may stand before or after the options, and exactly one is needed. An option at
    // the end of the line without its value is refused by name, and a bad time is refused with the
    // parser's own reason behind it.
    const std::vector<Case> cases = {
        {{"d"}, ""},
        {{"d", "--now", "2026-09-10T13:00:00Z"}, ""},
        {{"--now", "2026-09-10T13:00:00Z", "d"}, ""},
        {{}, "no folder given"},
        {{"d", "--now"}, "--now needs a value"},
        {{"d", "--now", "noon"}, "--now noon: input contains invalid characters"},
        {{"d", "--later"}, "unknown option --later"},
        {{"d", "e"}, "one folder only: e"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.args));
        auto options = fixture::parse_fixture_options(k.args);
        EXPECT_EQ(options.has_value() ? std::string() : options.error().chain(), k.error);
        if (options) {
            EXPECT_EQ(options->dir, "d");
        }
    }
}

TEST(Fixture, MirrorOptions) {
    struct Case {
        std::vector<std::string_view> args;
        std::string error;  // empty: read
    };
    // The folder, --model, --cycle and --leads are each required, in any order, while --grid may
    // be left out. --now belongs to the other parser and is unknown here.
    const std::vector<Case> cases = {
        {{"d", "--model", "icon-eu", "--cycle", "2026091006", "--leads", "0,6"}, ""},
        {{"--grid", "0.25", "--leads", "0,6", "--cycle", "2026091006", "--model", "icon-eu", "d"}, ""},
        {{"--model", "icon-eu", "--cycle", "2026091006", "--leads", "0,6"}, "no folder given"},
        {{"d", "--cycle", "2026091006", "--leads", "0,6"}, "--model is needed"},
        {{"d", "--model", "icon-eu", "--leads", "0,6"}, "--cycle is needed"},
        {{"d", "--model", "icon-eu", "--cycle", "2026091006"}, "--leads is needed"},
        {{"d", "--model", "xyz", "--cycle", "2026091006", "--leads", "0"}, "--model: unknown model xyz"},
        {{"d", "--model", "icon-eu", "--cycle", "2026091006", "--leads", "0", "--grid", "0.5"},
         "--grid: 1 or 0.25, not 0.5"},
        {{"d", "--model"}, "--model needs a value"},
        {{"d", "--now", "x"}, "unknown option --now"},
        {{"d", "e"}, "one folder only: e"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.args));
        auto options = fixture::parse_mirror_options(k.args);
        EXPECT_EQ(options.has_value() ? std::string() : options.error().chain(), k.error);
        // The accepted cases share these checks, so each has to ask for icon-eu, leads 0 and 6,
        // and the cycle 2026091006, which is year, month, day and hour and reads as
        // 2026-09-10T06Z.
        if (options) {
            EXPECT_EQ(options->dir, "d");
            // This compares pointers: looking up the same id has to lead to the same model object.
            EXPECT_EQ(options->model, fetch::model_by_id("icon-eu"));
            EXPECT_EQ(fetch::cycle_text(options->cycle), "2026-09-10T06Z");
            EXPECT_EQ(options->leads, (fetch::LeadList{0, 6}));
        }
    }
    // The table shows only that --grid 0.25 is accepted; this shows that the value arrives in
    // grid_degrees. The comparison can be exact because 0.25 has an exact binary form.
    auto fine = fixture::parse_mirror_options(std::vector<std::string_view>{"d", "--grid", "0.25", "--model", "gfs",
                                                                            "--cycle", "2026091006", "--leads", "0"});
    ASSERT_TRUE(fine.has_value()) << fine.error().chain();
    EXPECT_EQ(fine->grid_degrees, 0.25);
}

}  // namespace
}  // namespace mrv::api::test
