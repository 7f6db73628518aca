/*
 * Runs whole searches with a flat test boat in uniform wind and checks where the search places its
 * isochrones and why it ends. The tests build a start, change the limits, night windows or marks
 * on it, and call search_direct, or route for a course of several marks. They then read the times,
 * counts and end reason from the result. The start counts as the first isochrone, so a search that
 * computes n stages returns n + 1 of them. The later tests compare runs on different thread counts
 * and read the log lines and live progress that a search leaves behind.
 */
#include "search/internal/stage_loop.hpp"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include "base/log.hpp"
#include "base/log_capture.hpp"
#include "gates/gate_line.hpp"
#include "geometry/geodesy.hpp"
#include "route_search_fixture.hpp"
#include "search/route_search.hpp"
#include "search/search_control.hpp"
#include "support/land_fixture.hpp"

namespace mrv::search {
namespace {

using namespace search_fixture;
using wind::wind_fixture::at;

// Sailing east from the equator in a wind from the north, towards a point `lon` degrees east.
SearchStart eastward(double time, double lon, double radius = 0.5) {
    // The time limit stays as start_at leaves it, so a test that wants the clock to end the search
    // sets time_limit on the returned start.
    SearchStart s = start_at(time, 0, 0, 90, -90);
    s.destination_lat = 0;
    s.destination_lon = lon;
    s.destination_radius = radius;
    return s;
}

std::vector<double> isochrone_times(const SearchResult& r) {
    std::vector<double> out;
    for (const Isochrone& iso : r.isochrones) out.push_back(iso.time);
    return out;
}

TEST(StageLoop, FirstStepAlignsOnTheClock) {
    const wind::WindSource wind = uniform_wind(0, 15);
    SearchStart start = eastward(at(10 + 7.5 / 60), 5);
    start.time_limit = start.start.time + 3600;
    const SearchResult r = search_direct(flat_boat(), wind, start, light_settings(), {});
    // The first stage lasts only 150 s, from 10:07:30 to 10:10, and full ten-minute stages follow
    // up to 11:00. The limit, one hour after the start, then cuts the last stage short at
    // 11:07:30.
    const std::vector<double> want = {at(10 + 7.5 / 60),
                                      at(10 + 10.0 / 60),
                                      at(10 + 20.0 / 60),
                                      at(10.5),
                                      at(10 + 40.0 / 60),
                                      at(10 + 50.0 / 60),
                                      at(11),
                                      at(11 + 7.5 / 60)};
    ASSERT_EQ(isochrone_times(r).size(), want.size());
    // Fractions of an hour such as 10 + 20.0 / 60 have no exact binary form, hence the tolerance
    // of a microsecond.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(r.isochrones[i].time, want[i], 1e-6) << i;
    EXPECT_EQ(r.reason, EndReason::LengthReached);
    // Eight isochrones but seven stages: the start is in the list without having been computed.
    // The path has a point for the start and one for each stage end.
    EXPECT_EQ(r.isochrones_computed, 7u);
    EXPECT_EQ(r.points.size(), want.size());
    EXPECT_GT(r.to_go, 0);
}

TEST(StageLoop, NightWindowSplitsStages) {
    const wind::WindSource wind = uniform_wind(0, 15);
    SearchSettings s = light_settings();
    // A single tier that never runs out gives hourly steps throughout, and with first_step at 0
    // the first stage takes the tier step as well.
    s.steps = {{std::numeric_limits<double>::infinity(), 3'600}};
    s.first_step = 0;
    SearchStart start = eastward(at(20), 10);
    start.time_limit = at(32);
    // The window runs from 22:30 to 06:30 the next day, with at most two order changes inside it.
    start.night = NightRule{{{at(22.5), at(30.5)}}, 2};
    const SearchResult r = search_direct(flat_boat(), wind, start, s, {});
    // Hourly stages from 20 to 32 would give 13 isochrones. Both window edges fall between whole
    // hours and split a stage each, which makes 15.
    const std::vector<double> want = {20, 21, 22, 22.5, 23, 24, 25, 26, 27, 28, 29, 30, 30.5, 31, 32};
    ASSERT_EQ(r.isochrones.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(r.isochrones[i].time, at(want[i]), 1e-6) << want[i];
    // Inside the window no state has made more order changes than allowed.
    for (const Isochrone& iso : r.isochrones) {
        for (const PathNode& n : iso.nodes) EXPECT_LE(n.night_orders, 2);
    }
}

TEST(StageLoop, EndsWithoutAStage) {
    // The wind ends at hour 48, which the two WindEnded cases rely on: one starts exactly there
    // and the other two hours later.
    const wind::WindSource wind = uniform_wind(0, 15, 48);
    struct Case {
        const char* name;
        double start;
        double limit;
        double radius;
        EndReason reason;
    };
    // The destination lies 5 degrees away on the equator, about 300 NM, so a radius of 400 already
    // holds the start, while 0.5 leaves it far outside. In the last case only half a microsecond
    // remains, which counts as no time left instead of giving a tiny stage.
    const std::vector<Case> cases = {
        {"inside the destination circle", at(10), at(20), 400, EndReason::Arrived},
        {"at the wind's end, limit later", at(48), at(60), 0.5, EndReason::WindEnded},
        {"after the wind's end", at(50), at(60), 0.5, EndReason::WindEnded},
        {"at the time limit", at(10), at(10), 0.5, EndReason::LengthReached},
        {"within a microsecond of the limit", at(10), at(10) + 5e-7, 0.5, EndReason::LengthReached},
    };
    for (const Case& c : cases) {
        SearchStart start = eastward(c.start, 5, c.radius);
        start.time_limit = c.limit;
        const SearchResult r = search_direct(flat_boat(), wind, start, light_settings(), {});
        EXPECT_EQ(r.reason, c.reason) << c.name;
        EXPECT_EQ(r.isochrones_computed, 0u) << c.name;
        // Even a search without a stage returns a usable path: one point at the start, with the
        // end time equal to the start time. The size is asserted first because points[0] is read
        // next.
        ASSERT_EQ(r.points.size(), 1u) << c.name;
        EXPECT_EQ(r.points[0].lat, 0) << c.name;
        EXPECT_EQ(r.end_time, c.start) << c.name;
        EXPECT_EQ(r.isochrones.size(), 1u) << c.name;
    }
}

TEST(StageLoop, StopBeforeTheFirstStage) {
    const wind::WindSource wind = uniform_wind(0, 15);
    std::stop_source stop;
    // The stop is requested before the search begins, so the result must be the bare start and not
    // a partly computed stage.
    stop.request_stop();
    const SearchResult r = search_direct(flat_boat(), wind, eastward(at(10), 5), light_settings(), {},
                                         SearchControl{stop.get_token(), nullptr, std::chrono::milliseconds(200)});
    EXPECT_EQ(r.reason, EndReason::Stopped);
    EXPECT_EQ(r.isochrones_computed, 0u);
    ASSERT_EQ(r.points.size(), 1u);
    EXPECT_EQ(r.end_time, at(10));
}

TEST(StageLoop, SameResultOnOneAndEightThreads) {
    const wind::WindSource wind = uniform_wind(0, 15);
    SearchStart start = start_at(at(10), 10.25, 9.7, 90, -90);
    // The island spans 10 to 10.5 degrees both ways and the course runs along 10.25 N from 9.7 E
    // to 10.8 E, so the direct line is blocked and the search has to work around land.
    start.land = borrowed(land::land_test::test_world_index());
    start.destination_lat = 10.25;
    start.destination_lon = 10.8;
    start.destination_radius = 0.5;
    const SearchSettings s = SearchSettings::defaults();
    SearchResult one;
    SearchResult eight;
    // Each arena caps the number of threads that the search's parallel work can use, so the same
    // call runs once on one thread and once on up to eight.
    tbb::task_arena(1).execute([&] { one = search_direct(flat_boat(), wind, start, s, {}); });
    tbb::task_arena(8).execute([&] { eight = search_direct(flat_boat(), wind, start, s, {}); });
    // Arrival is asserted first, since two searches that both gave up early would agree without
    // proving much.
    ASSERT_EQ(one.reason, EndReason::Arrived);
    EXPECT_EQ(one.reason, eight.reason);
    EXPECT_EQ(one.end_time, eight.end_time);
    EXPECT_EQ(one.states_kept, eight.states_kept);
    EXPECT_EQ(one.candidates_sailed, eight.candidates_sailed);
    ASSERT_EQ(one.points.size(), eight.points.size());
    // Positions are compared exactly, without a tolerance. A result that depended on which thread
    // finished first, through a tie or the order of a floating-point sum, would show up here.
    for (std::size_t i = 0; i < one.points.size(); ++i) {
        EXPECT_EQ(one.points[i].lat, eight.points[i].lat) << i;
        EXPECT_EQ(one.points[i].lon, eight.points[i].lon) << i;
        EXPECT_EQ(one.points[i].twa, eight.points[i].twa) << i;
    }
    ASSERT_EQ(one.isochrones.size(), eight.isochrones.size());
    for (std::size_t k = 0; k < one.isochrones.size(); ++k) {
        const auto& a = one.isochrones[k].nodes;
        const auto& b = eight.isochrones[k].nodes;
        ASSERT_EQ(a.size(), b.size()) << k;
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].lat, b[i].lat);
            ASSERT_EQ(a[i].lon, b[i].lon);
            // Equal parents at equal indices mean that the order of the nodes matches too, not
            // just the set of positions.
            ASSERT_EQ(a[i].parent, b[i].parent);
        }
    }
}

TEST(StageLoop, MarkStepsNearAGate) {
    // A gate 20 NM east of the start, across the course: 10-minute tier steps until the front
    // comes within 10 NM of it, then 5-minute steps.
    const wind::WindSource wind = uniform_wind(0, 15);
    // The longitude of 0 is a placeholder; the destination is moved to the gate's southern end
    // below.
    SearchStart start = eastward(at(10), 0);
    const double lon = 20 / geometry::kNmPerDegree;
    start.destination_gate =
        gates::GateGroup{"Gate", std::make_shared<const std::vector<gates::GateLine>>(std::vector<gates::GateLine>{
                                     gates::GateLine::between({-0.2, lon}, {0.2, lon}, boat::Side::any, false)})};
    start.destination_lon = lon;
    start.destination_lat = -0.2;
    const SearchResult r = search_direct(flat_boat(), wind, start, light_settings(), {});
    ASSERT_EQ(r.reason, EndReason::Arrived);
    // 20 NM in two hours is 10 knots, so a ten-minute step covers about 1.7 NM and the front needs
    // around an hour to come within 10 NM of the gate.
    EXPECT_NEAR(r.end_time - r.start_time, 2 * 3600, 120);
    bool tier = false;
    bool mark = false;
    // Step lengths are the differences between neighbouring isochrones. Once a 300 s step has been
    // seen, a 600 s step is an error, and the two flags prove that both kinds occurred.
    for (std::size_t k = 1; k < r.isochrones.size(); ++k) {
        const double d = r.isochrones[k].time - r.isochrones[k - 1].time;
        if (std::fabs(d - 600) < 1e-6) {
            EXPECT_FALSE(mark) << "a tier step after the mark steps began, at " << k;
            tier = true;
        } else {
            EXPECT_NEAR(d, 300, 1e-6) << k;
            mark = true;
        }
    }
    EXPECT_TRUE(tier);
    EXPECT_TRUE(mark);
}

TEST(StageLoop, DebugLinePerStageWithTwoLegs) {
    const wind::WindSource wind = uniform_wind(0, 15);
    const std::vector<gates::SearchMark> marks = {gates::Waypoint{0, 0.3, 2}, gates::Waypoint{0, 0.6, 2}};
    SearchStart start = eastward(at(10), 0.6);
    start.time_limit = at(16);
    std::string out;
    SearchResult r;
    {
        // The capture lives only in this block, so its text is copied to out before the block
        // ends. The bare pattern leaves just the message on each line, which the full-line match
        // below needs, and the old level is put back so that later tests do not log at trace.
        testing_support::LogCapture capture;
        const auto log = logger("mrv_search::stages");
        const auto level = log->level();
        log->set_level(spdlog::level::trace);
        log->set_pattern("%v");
        r = route(flat_boat(), wind, start, marks, light_settings());
        log->set_level(level);
        out = capture.text();
    }
    EXPECT_EQ(r.reason, EndReason::Arrived);
    std::istringstream lines(out);
    // Each line holds the hours with two decimals, then a bracketed list of one or more pairs, the
    // first number of a pair being a single digit.
    const std::regex form(R"(\d+\.\d\d h \[\(\d, \d+\)(, \(\d, \d+\))*\])");
    std::size_t n = 0;
    std::string first;
    for (std::string line; std::getline(lines, line); ++n) {
        EXPECT_TRUE(std::regex_match(line, form)) << line;
        if (n == 0) first = line;
    }
    EXPECT_GE(n, 3u);
    // The start is on a clock boundary, so the first stage lasts a full ten minutes: 600 / 3600
    // rounds to 0.17 h.
    EXPECT_EQ(first.substr(0, 7), "0.17 h ");
}

TEST(StageLoop, LiveProgressOfASearch) {
    const wind::WindSource wind = uniform_wind(0, 15);
    auto live = std::make_shared<LiveProgress>();
    {
        // The guard is confined to this block so that the lock is free again before the search
        // reports to the same object.
        auto l = live->lock();
        l->prefix_path = {{1, 2, 3}};
        l->remaining = 100;
    }
    SearchStart start = eastward(at(10), 5);
    start.time_limit = at(13);
    const SearchResult r = search_direct(flat_boat(), wind, start, light_settings(), {},
                                         SearchControl{{}, live, std::chrono::milliseconds(200)});
    ASSERT_EQ(r.reason, EndReason::LengthReached);
    auto l = live->lock();
    EXPECT_EQ(l->search, 1u);
    for (const IsochroneLines& lines : l->isochrone_lines) {
        // Lines are kept for whole hours only, and the one for the start at 10:00 is left out
        // although it is a whole hour.
        EXPECT_EQ(std::fmod(lines.time, 3600.0), 0.0);
        EXPECT_GT(lines.time, at(10));
    }
    ASSERT_GE(l->live_path.size(), 2u);
    EXPECT_EQ(l->live_path[0].time, 1);  // the prefix first
    EXPECT_EQ(l->live_path[1].time, at(10));
    EXPECT_GT(l->time, at(10));
    // The 100 already in remaining is added to this search's own distance, which begins near 300
    // NM. After some sailing the sum lies between 100 and 400.
    EXPECT_GT(l->to_go, 100);
    EXPECT_LT(l->to_go, 100 + 300);
}

}  // namespace
}  // namespace mrv::search
