/*
 * Checks which input a route search refuses, which it corrects and which it accepts. The tables
 * start from sound input, from a_start() or SearchSettings::defaults(), and change it through a
 * small function. Refusals are compared by the whole error chain, so the exact wording is under
 * test. Bad settings go both to sound_settings and through checked_route, and the two must give
 * the same text, while counts out of range are pulled back into it. The last test follows
 * passable_marks, which rewrites gates of no length as waypoints.
 */
#include "search/search_input.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gates/gate_line.hpp"
#include "route_search_fixture.hpp"
#include "search/route_search.hpp"
#include "support/non_finite.hpp"

namespace mrv::search {
namespace {

using namespace search_fixture;
using wind::wind_fixture::at;

using mrv::test_support::kInf;
using mrv::test_support::kNaN;

// A start that passes the checks, for the cases to spoil. Longitude 1 on the equator is about 60
// NM away, and twelve hours leave time to reach it in the 15 knot wind used here, which
// ASoundSearchRuns depends on.
SearchStart a_start() {
    SearchStart s = start_at(at(10), 0, 0, 90, 90);
    s.destination_lat = 0;
    s.destination_lon = 1;
    s.destination_radius = 0.5;
    s.time_limit = at(10) + 12 * 3600.0;
    return s;
}

// Marks are counted from 1 in the messages, and the start, the destination and the obstacles are
// named by their role instead.
TEST(SearchInput, BadPositionsAndMarksAreErrorsNamingThem) {
    struct Case {
        const char* what;
        // Takes the start and the marks together, so one table can spoil either; a case leaves the
        // one it does not need unnamed.
        std::function<void(SearchStart&, std::vector<gates::SearchMark>&)> change;
        const char* error;
    };
    const Case cases[] = {
        {"start longitude 1e300", [](SearchStart& s, auto&) { s.start.lon = 1e300; },
         "start: longitude 1e+300 is not within ±540°"},
        {"start latitude NaN", [](SearchStart& s, auto&) { s.start.lat = kNaN; },
         "start: latitude nan is not within ±90°"},
        {"start latitude 95", [](SearchStart& s, auto&) { s.start.lat = 95; }, "start: latitude 95 is not within ±90°"},
        {"start longitude infinite", [](SearchStart& s, auto&) { s.start.lon = -kInf; },
         "start: longitude -inf is not within ±540°"},
        {"start time NaN", [](SearchStart& s, auto&) { s.start.time = kNaN; }, "start time: nan is not a number"},
        {"destination latitude -91", [](SearchStart& s, auto&) { s.destination_lat = -91; },
         "destination: latitude -91 is not within ±90°"},
        {"destination radius NaN", [](SearchStart& s, auto&) { s.destination_radius = kNaN; },
         "destination: radius nan NM is not a distance"},
        {"waypoint radius -1",
         [](SearchStart&, auto& m) { m.emplace_back(std::in_place_type<gates::Waypoint>, 0, 1, -1); },
         "mark 1: radius -1 NM is not a distance"},
        {"waypoint longitude NaN",
         [](SearchStart&, auto& m) { m.emplace_back(std::in_place_type<gates::Waypoint>, 0, kNaN, 1); },
         "mark 1: longitude nan is not within ±540°"},
        {"gate group without a line",
         [](SearchStart&, auto& m) {
             // A sound waypoint goes first, so the bad group is the second mark and the error must
             // say "mark 2", not just point at the first one.
             m.emplace_back(std::in_place_type<gates::Waypoint>, 0, 1, 1);
             // Here the list exists but is empty; the next case has no list at all. Both must give
             // the same kind of error, so the check has to look at the pointer before it looks at
             // the size.
             m.emplace_back(std::in_place_type<gates::GateGroup>, "Empty",
                            std::make_shared<const std::vector<gates::GateLine>>());
         },
         "mark 2: the gate group \"Empty\" has no line"},
        {"gate group of no list",
         [](SearchStart&, auto& m) { m.emplace_back(std::in_place_type<gates::GateGroup>, "None", nullptr); },
         "mark 1: the gate group \"None\" has no line"},
        {"obstacle without a line",
         [](SearchStart& s, auto&) {
             // Obstacles belong to the start and not to the marks, and their error carries no
             // number, only the group's name.
             s.obstacles.push_back(gates::GateGroup{"Wall", nullptr});
         },
         "obstacle: the gate group \"Wall\" has no line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that one case's bad value cannot cause the next case's
        // error.
        SearchStart start = a_start();
        std::vector<gates::SearchMark> marks;
        c.change(start, marks);
        // Boat, wind and settings are the same in every case, so the error has to come from what
        // the case changed.
        auto r = checked_route(flat_boat(), uniform_wind(0, 15), start, marks, SearchSettings::defaults());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().chain(), c.error);
    }
}

// The limit of 540 is itself allowed: it is 180 plus one full turn. The mark at -179.5 is the same
// meridian as 180.5, so it lies half a degree from the start although the two numbers differ by
// 719.5.
TEST(SearchInput, LongitudesAcrossTheDateLineWithinOneTurnPass) {
    SearchStart start = a_start();
    start.start.lon = 540;
    std::vector<gates::SearchMark> marks = {gates::Waypoint{0, -179.5, 1}};
    EXPECT_TRUE(check_search_input(start, marks));
}

// These values are refused and not clamped, unlike the counts in CountsAreClamped.
TEST(SearchInput, SettingsThatCannotMakeSenseAreRefused) {
    struct Case {
        const char* what;
        std::function<void(SearchSettings&)> change;
        const char* error;
    };
    // The cases that touch steps[0] or steps[1] rely on the default tiers, which end at 21600 s,
    // 86400 s and infinity. An end of 3600 for the second tier therefore falls below the first
    // one's, and an infinite first end leaves nothing larger for the second. NaN has its own cases
    // because every ordered comparison with it is false, so a check written as "refuse if below"
    // would let it through.
    const Case cases[] = {
        {"step 0",
         [](SearchSettings& s) {
             s.steps = {{kInf, 0}};
         },
         "steps: a step of 0 s is not a time of 1 s or more"},
        {"step negative", [](SearchSettings& s) { s.steps[1].step = -600; },
         "steps: a step of -600 s is not a time of 1 s or more"},
        {"step NaN", [](SearchSettings& s) { s.steps[0].step = kNaN; },
         "steps: a step of nan s is not a time of 1 s or more"},
        {"a thousandth of a minute",
         [](SearchSettings& s) {
             // 0.001 minute is 0.06 s: above zero, yet under the floor of 1 s, so a check for a
             // positive step alone would not catch it.
             s.steps = {{kInf, 0.06}};
         },
         "steps: a step of 0.06 s is not a time of 1 s or more"},
        {"no step", [](SearchSettings& s) { s.steps.clear(); }, "steps: 1 to 8 tiers"},
        {"ends the wrong way", [](SearchSettings& s) { s.steps[1].until = 3600; },
         "steps: the tiers' ends must increase (3600 s)"},
        {"open tier first", [](SearchSettings& s) { s.steps[0].until = kInf; },
         "steps: the tiers' ends must increase (inf s)"},
        {"twa step 0", [](SearchSettings& s) { s.twa_step = 0; }, "twaStep: 0 is not above 0"},
        {"twa step negative", [](SearchSettings& s) { s.twa_step = -5; }, "twaStep: -5 is not above 0"},
        {"fine step NaN", [](SearchSettings& s) { s.fine_step = kNaN; }, "fineStep: nan is not above 0"},
        {"fan NaN", [](SearchSettings& s) { s.fan = kNaN; }, "fan: nan is not a number"},
        {"substep NaN", [](SearchSettings& s) { s.substep = kNaN; }, "substep: nan is not 0 or more"},
        {"substep of a millisecond", [](SearchSettings& s) { s.substep = 0.001; }, "substep: 0.001 s is below 1 s"},
        {"mark step negative", [](SearchSettings& s) { s.mark_step = -1; }, "markStep: -1 is not 0 or more"},
        {"latitude bounds reversed", [](SearchSettings& s) { s.lat_min = 10, s.lat_max = -10; },
         "latMin 10 is not below latMax -10"},
        {"latitude bound beyond the pole", [](SearchSettings& s) { s.lat_max = 120; },
         "latMax: 120 is not a latitude within ±90°"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchSettings s = SearchSettings::defaults();
        c.change(s);
        // Asked directly first, so a failure here points at the settings check and not at the way
        // checked_route passes its error on.
        auto sound = sound_settings(s);
        ASSERT_FALSE(sound);
        EXPECT_EQ(sound.error().chain(), c.error);
        // The entry refuses them before any search.
        auto r = checked_route(flat_boat(), uniform_wind(0, 15), a_start(), {}, s);
        // The text must match the direct check's exactly: the entry adds no context of its own to
        // the chain.
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().chain(), c.error);
    }
}

// Counts out of range are brought to the nearest allowed value and the call succeeds. Labels stay
// within 1 and 16, so 0 gives 1 and 1000 gives 16. The fan is an angle but is treated alike,
// within 10 and 180, though a NaN fan is refused, as the table above shows.
TEST(SearchInput, CountsAreClamped) {
    struct Case {
        const char* what;
        std::function<void(SearchSettings&)> change;
        // A predicate and not one expected value, since the cases look at different fields. The
        // "defaults" case compares the whole object: clamping must leave settings already in range
        // untouched.
        std::function<bool(const SearchSettings&)> holds;
    };
    const Case cases[] = {
        {"2^40 sectors", [](SearchSettings& s) { s.sectors = s.max_sectors = std::uint64_t(1) << 40; },
         [](const SearchSettings& s) { return s.max_sectors == 12'000 && s.sectors == 12'000; }},
        {"0 sectors", [](SearchSettings& s) { s.sectors = 0; },
         [](const SearchSettings& s) { return s.sectors == 36; }},
        {"0 growth", [](SearchSettings& s) { s.sector_growth = 0; },
         [](const SearchSettings& s) { return s.sector_growth == 1; }},
        {"0 labels", [](SearchSettings& s) { s.labels = 0; }, [](const SearchSettings& s) { return s.labels == 1; }},
        {"1000 labels", [](SearchSettings& s) { s.labels = 1000; },
         [](const SearchSettings& s) { return s.labels == 16; }},
        {"fan 0", [](SearchSettings& s) { s.fan = 0; }, [](const SearchSettings& s) { return s.fan == 10; }},
        {"fan 400", [](SearchSettings& s) { s.fan = 400; }, [](const SearchSettings& s) { return s.fan == 180; }},
        {"defaults", [](SearchSettings&) {}, [](const SearchSettings& s) { return s == SearchSettings::defaults(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchSettings s = SearchSettings::defaults();
        c.change(s);
        auto sound = sound_settings(s);
        ASSERT_TRUE(sound) << sound.error().chain();
        EXPECT_TRUE(c.holds(*sound));
    }
}

// Zero labels and zero sectors are clamped to 1 and 36, so checked_route must accept them and the
// search must still arrive. It is the counterpart of the refusals: an entry that refused
// everything would pass those tests but fail here.
TEST(SearchInput, ASoundSearchRuns) {
    SearchSettings s = SearchSettings::defaults();
    s.labels = 0;
    s.sectors = 0;
    auto r = checked_route(flat_boat(), uniform_wind(0, 15), a_start(), {}, s);
    ASSERT_TRUE(r) << r.error().chain();
    EXPECT_EQ(r->reason, EndReason::Arrived);
}

TEST(SearchInput, PointGatesArePassedAsPoints) {
    // Both ends are the same place, so there is no line to cross; the next gate is a real one,
    // spanning the equator at longitude 1.
    const gates::GateGroup point = gate(0, 0.5, 0, 0.5);
    const gates::GateGroup line = gate(-0.2, 1, 0.2, 1);
    // A group with one line of each kind, to show that the decision is made line by line and not
    // for the group as a whole.
    gates::GateGroup mixed{"Mixed", std::make_shared<const std::vector<gates::GateLine>>(
                                        std::vector<gates::GateLine>{point.lines->front(), line.lines->front()})};
    const std::vector<gates::SearchMark> marks = {point, mixed, line, gates::Waypoint{0, 2, 1}};
    // The 0.5 becomes the radius of a waypoint that replaces a point gate; the waypoint already in
    // the list has radius 1.
    const std::vector<gates::SearchMark> out = passable_marks(marks, 0.5);
    // One mark comes out for each mark put in, in the same order, so a position in the result
    // still refers to the same mark of the input.
    ASSERT_EQ(out.size(), 4u);
    const gates::Waypoint* w = std::get_if<gates::Waypoint>(&out[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lat, 0);
    EXPECT_EQ(w->lon, 0.5);
    EXPECT_EQ(w->radius, 0.5);
    // The mixed group stays a gate but loses its point line. Longitude 1 tells which line was
    // kept, as the dropped one was at 0.5.
    const gates::GateGroup* g = std::get_if<gates::GateGroup>(&out[1]);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->lines->size(), 1u);
    EXPECT_EQ(g->lines->front().from.lon, 1);
    EXPECT_EQ(std::get<gates::GateGroup>(out[2]).lines, line.lines);  // untouched, shared as it was
    EXPECT_NE(std::get_if<gates::Waypoint>(&out[3]), nullptr);
}

}  // namespace
}  // namespace mrv::search
