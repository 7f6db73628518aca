/*
 * Checks the race model against exact expected results: which races check_race refuses and in what
 * words, which gates count, how long the course is, and when a race is upcoming, running or
 * finished. The table tests take a new sound_race for each case, apply the case's change and
 * compare, so a case states only what differs from a race that passes. Refusals are compared as
 * whole texts, so rewording one or reordering the checks breaks a case.
 */
#include "boat/race.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mrv::boat {
namespace {

Instant at_ms(std::int64_t ms) { return Instant(std::chrono::milliseconds(ms)); }

// A gate made with enforced false is one that the groups, the marks and the course length pass
// over.
Gate gate(std::uint32_t group, LatLon from, LatLon to, bool enforced = true) {
    Gate g;
    g.group = group;
    g.from = from;
    g.to = to;
    g.enforced = enforced;
    return g;
}

// Passes check_race as it stands, so a refusal comes from the case's own change. LatLon takes the
// latitude first: the finish lies 3 degrees east of the start on the equator.
Race sound_race() {
    Race r;
    r.id = "779_1";
    r.name = "Test";
    r.boats = {"imoca"};
    r.start = {0.0, 0.0};
    r.finish = {0.0, 3.0};
    // 1,000,000 ms is 1000 s, or 16 min 40 s after the epoch: the 00:16:40 UTC that the
    // end-before-start refusal prints.
    r.start_time = at_ms(1'000'000);
    r.end = at_ms(2'000'000);
    return r;
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(CheckRace, Refusals) {
    struct Case {
        std::string what;
        std::function<void(Race&)> change;
        std::string message;  // empty: sound
    };
    // Some cases hold two faults, to pin which check comes first. The radius cases turn on
    // floating point: -0.0 is not less than 0 and passes, while NaN answers false to every ordered
    // comparison, so a plain "less than 0" test would let it through.
    const std::vector<Case> cases = {
        {"sound", [](Race&) {}, ""},
        {"waypoint's longitude",
         [](Race& r) {
             // Waypoints are counted from 1 and reported by number even when they have a name,
             // here "w". The refused value prints with an ASCII hyphen, the range with the minus
             // sign U+2212.
             r.waypoints = {{std::nullopt, 1, 2}, {"w", 1, -181}};
         },
         "waypoint 2's longitude -181: \u2212180 to 180"},
        {"latitude not a number", [](Race& r) { r.start.lat = nan; }, "the start's latitude NaN: \u221290 to 90"},
        {"latitude first",
         [](Race& r) {
             // Both coordinates are out of range, and only the latitude is reported.
             r.finish = {inf, 500};
         },
         "the finish's latitude inf: \u221290 to 90"},
        {"course point",
         [](Race& r) {
             r.course = {{0, 0}, {0, 181}};
         },
         "the course's point 2's longitude 181: \u2212180 to 180"},
        {"gate's to checked after its from",
         [](Race& r) {
             // The refusal names the gate but not which of its ends is at fault.
             r.gates = {gate(1, {0, 1}, {-90.5, 1})};
         },
         "gate 1's latitude -90.5: \u221290 to 90"},
        {"places before the gate order",
         [](Race& r) {
             // Group 2 before group 1 is a fault too, but the zone's longitude is what gets
             // reported: zone coordinates are checked before the order of the gates.
             r.gates = {gate(2, {0, 1}, {1, 1}), gate(1, {0, 2}, {1, 2})};
             r.zones = {{std::nullopt, {{0, 0}, {1, 1}, {1, 190}}}};
         },
         "zone 1's longitude 190: \u2212180 to 180"},
        {"gates and waypoints",
         [](Race& r) {
             r.gates = {gate(1, {0, 1}, {1, 1})};
             r.waypoints = {{std::nullopt, 1, 2}};
         },
         "gates and waypoints: a course with gates goes by them, not by waypoints"},
        {"gate groups out of order",
         [](Race& r) {
             r.gates = {gate(1, {0, 1}, {1, 1}), gate(3, {0, 2}, {1, 2}), gate(2, {0, 3}, {1, 3})};
         },
         "gate 3 of group 2 after group 3: the gates go in the order of their groups"},
        {"group 0 after group 1",
         [](Race& r) {
             // Group 0 also breaks the order after group 1. The lower bound is reported, so it is
             // checked first.
             r.gates = {gate(1, {0, 1}, {1, 1}), gate(0, {0, 2}, {1, 2})};
         },
         "gate 2's group 0: 1 or more"},
        {"ends equal, signed zeros",
         [](Race& r) {
             // 0.0 and -0.0 compare equal, so these ends are one point although their bits differ.
             r.gates = {gate(1, {0.0, 1}, {-0.0, 1})};
         },
         "gate 1's two ends are one point"},
        {"zone of no points",
         [](Race& r) {
             r.zones = {{"Z", {{0, 0}, {1, 1}, {1, 2}}}, {"Y", {}}};
         },
         "zone 2 has fewer than 3 points"},
        {"radius -1", [](Race& r) { r.finish_radius = -1.0; }, "the finish's radius -1: nautical miles, 0 or more"},
        {"radius NaN", [](Race& r) { r.finish_radius = nan; }, "the finish's radius NaN: nautical miles, 0 or more"},
        {"radius inf", [](Race& r) { r.finish_radius = inf; }, "the finish's radius inf: nautical miles, 0 or more"},
        {"radius -0", [](Race& r) { r.finish_radius = -0.0; }, ""},
        {"radius 0", [](Race& r) { r.finish_radius = 0.0; }, ""},
        {"end a nanosecond after", [](Race& r) { r.end = r.start_time + std::chrono::nanoseconds(1); }, ""},
        {"end before start", [](Race& r) { r.end = at_ms(999'999); },
         "the end 1970-01-01 00:16:39.999 UTC is not after the start 1970-01-01 00:16:40 UTC"},
        {"polar id alone",
         [](Race& r) {
             // A polar id can stand in for the list of boats, and 0 counts as an id given, not as
             // none.
             r.boats.clear();
             r.polar_id = 0;
         },
         ""},
    };
    for (const Case& c : cases) {
        Race race = sound_race();
        c.change(race);
        auto got = check_race(race);
        if (c.message.empty()) {
            EXPECT_TRUE(got) << c.what << ": " << got.error().chain();
        } else {
            // ASSERT ends the test on an unexpected success, before the next line reads an error
            // that is not there.
            ASSERT_FALSE(got) << c.what;
            EXPECT_EQ(got.error().chain(), c.message) << c.what;
        }
    }
}

TEST(RaceGates, GroupsAndLastEnforcedGroup) {
    Race r = sound_race();
    // Index 1 is an unenforced gate of group 2 and index 4 is the only gate of group 3, so group 2
    // keeps indexes 2 and 3 and group 3 drops out altogether.
    r.gates = {gate(1, {0, 1}, {1, 1}), gate(2, {0, 2}, {1, 2}, false), gate(2, {2, 2}, {3, 2}),
               gate(2, {4, 2}, {5, 2}), gate(3, {0, 3}, {1, 3}, false)};
    EXPECT_EQ(gate_groups(r), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(last_gate_group(r), 2u);

    const auto two = gates_of_group(r, 2);
    ASSERT_EQ(two.size(), 2u);
    // The result points into r.gates, in the same order, so it is valid only while that vector is
    // not reallocated.
    EXPECT_EQ(two[0], &r.gates[2]);
    EXPECT_EQ(two[1], &r.gates[3]);
    EXPECT_TRUE(gates_of_group(r, 3).empty());
    EXPECT_TRUE(gates_of_group(r, 9).empty());

    // The first enforced gate of each group gives the mark.
    const auto marks = course_by_marks(r);
    ASSERT_EQ(marks.size(), 2u);
    // A mark is the gate's from end: group 1 gives {0, 1}, and group 2 gives {2, 2} from index 2,
    // not {0, 2} from the unenforced index 1.
    EXPECT_EQ(marks[0].lon, 1.0);
    EXPECT_EQ(marks[1].lat, 2.0);

    // With a finish radius set there is no last gate group, although groups 1 and 2 still have
    // enforced gates.
    r.finish_radius = 0.5;
    EXPECT_FALSE(last_gate_group(r));
    r.finish_radius.reset();
    for (Gate& g : r.gates) g.enforced = false;
    EXPECT_FALSE(last_gate_group(r));
    EXPECT_TRUE(gate_groups(r).empty());
}

TEST(RaceCourse, Length) {
    // The number serves as a diameter in nautical miles: half of it times pi / 180 is the arc of
    // one degree, about 60.04 nm.
    const double degree = 6880.129589632829 / 2.0 * std::numbers::pi / 180.0;
    struct Case {
        std::string what;
        std::function<void(Race&)> change;
        double nm;
    };
    // Legs along the equator and the meridian 0, whose lengths are whole degrees.
    const std::vector<Case> cases = {
        {"start to finish", [](Race&) {}, 3 * degree},
        {"start is finish", [](Race& r) { r.finish = r.start; }, 0.0},
        {"by the waypoints",
         [](Race& r) {
             r.finish = r.start;
             // 10 degrees out and 10 back make 20. As the start is also the finish, ignoring the
             // waypoint would give 0.
             r.waypoints = {{std::nullopt, 10.0, 0.0}};
         },
         20 * degree},
        {"by the first enforced gate of each group",
         [](Race& r) {
             r.finish = r.start;
             // The marks are {10, 0} and {20, 0}: 10 out, 10 on and 20 back make 40. The
             // unenforced gates and the second enforced gate of group 2 lie off the meridian, so
             // counting one would change the sum.
             r.gates = {gate(1, {10, 0}, {10, 5}), gate(2, {0, 9}, {5, 9}, false), gate(2, {20, 0}, {20, 5}),
                        gate(2, {0, 9}, {5, 9}), gate(3, {0, 80}, {1, 80}, false)};
         },
         40 * degree},
        {"the drawn course",
         [](Race& r) {
             // The drawn course replaces start and finish: only longitude 10 to 12 is measured,
             // with no leg from 0 to 10.
             r.course = {{0, 10}, {0, 12}};
         },
         2 * degree},
        {"a drawn course of one point",
         [](Race& r) {
             // One point makes no leg, so the length falls back to start to finish.
             r.course = {{0, 10}};
         },
         3 * degree},
        {"across the date line",
         [](Race& r) {
             // The short way round is 2 degrees; a plain difference of longitudes would give 358.
             r.start = {0, 179};
             r.finish = {0, -179};
         },
         2 * degree},
    };
    for (const Case& c : cases) {
        Race r = sound_race();
        c.change(r);
        EXPECT_NEAR(course_nm(r), c.nm, 1e-9) << c.what;
    }
}

TEST(RaceStatusAt, Boundaries) {
    Race r = sound_race();
    // The start belongs to the running race and the end does not, tested to the nanosecond.
    const std::vector<std::pair<Instant, RaceStatus>> cases = {
        {r.start_time - std::chrono::nanoseconds(1), RaceStatus::upcoming},
        {r.start_time, RaceStatus::running},
        {*r.end - std::chrono::nanoseconds(1), RaceStatus::running},
        {*r.end, RaceStatus::finished},
    };
    for (const auto& [now, want] : cases) EXPECT_EQ(race_status(r, now), want);
    // Without an end a race never finishes; here it is still running 10^9 seconds after the epoch.
    r.end.reset();
    EXPECT_EQ(race_status(r, at_ms(1'000'000'000'000)), RaceStatus::running);
    EXPECT_EQ(race_status_text(RaceStatus::upcoming), "upcoming");
    EXPECT_EQ(side_text(Side::starboard), "starboard");
}

}  // namespace
}  // namespace mrv::boat
