// The held route's answers to near and best, on fronts drawn by hand.
#include "api/routes/held_questions.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "api_times.hpp"
#include "support/non_finite.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

using mrv::test_support::kNaNF;
using testing_support::kT0;

// A state as a front holds it, with its position in floats. The parent is an index into the front
// just before, gate fronts included, and -1 means that the state comes straight from the start.
HeldState state(double lat, double lon, std::int32_t parent = -1) {
    HeldState s;
    s.lat = float(lat);
    s.lon = float(lon);
    s.parent = parent;
    s.sail = 1;
    return s;
}

// Takes hours after kT0 and stores an absolute time in seconds.
HeldIsochrone front(double hours, std::vector<HeldState> states, bool gate = false) {
    return HeldIsochrone{std::move(states), kT0 + hours * 3600, gate};
}

TEST(NearestHeldState, AcrossTheDateLineAndOnTies) {
    struct Case {
        const char* name;
        std::vector<HeldState> states;
        double lat, lon;
        std::size_t expected;
    };
    // In the first case 179.9 is 0.4° from 179.5 but only 0.3° from -179.8 across the line, so
    // state 1 wins. A longitude of 181 is the same as -179, 0.2° from the point asked. On equal
    // distances the lower index wins, whichever side it lies on.
    const std::vector<Case> cases = {
        {"east of the line, nearest across it", {state(0, 179.5), state(0, -179.8), state(0.5, 179.95)}, 0, 179.9, 1},
        {"west of the line, nearest across it", {state(0, 179.5), state(0, -179.8), state(0.5, 179.95)}, 0, -179.9, 1},
        {"a route's longitude past 180", {state(0, 181.0), state(0, 178.0)}, 0, -179.2, 0},
        {"equal distances: the earlier state", {state(1, 10), state(-1, 10)}, 0, 10, 0},
        {"equal distances the other way round", {state(-1, 10), state(1, 10)}, 0, 10, 0},
        {"equal across the line: the earlier", {state(0, -179.9), state(0, 179.9)}, 0, 180, 0},
        // At 60° a degree of longitude counts half: 1° east is nearer than 0.6° north.
        {"longitude scaled by the cosine", {state(60, 11), state(60.6F, 10)}, 60, 10, 0},
        {"one state", {state(-40, 20)}, 10, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<HeldIsochrone> fronts = {front(1, c.states)};
        // Asked at the front's exact time, so only the position decides.
        const auto pick = nearest_held_state(fronts, kT0 + 3600, c.lat, c.lon);
        ASSERT_TRUE(pick.has_value());
        EXPECT_EQ(pick->front, 0u);
        EXPECT_EQ(pick->state, c.expected);
    }
}

TEST(NearestHeldState, TheFrontWithinASecond) {
    const std::vector<HeldIsochrone> fronts = {
        front(1, {state(1, 1)}),
        front(1.5, {state(2, 2)}, true),  // a gate front, half past
        front(2, {state(3, 3)}),
        front(3, {}),
    };
    struct Case {
        const char* name;
        double t;
        std::optional<std::size_t> front;
    };
    // The front must be less than a second away: half a second early finds the 2 h front, a full
    // second late finds none. Its index is 2 because the gate front counts in the numbering,
    // though it is never picked itself.
    const std::vector<Case> cases = {
        {"on the hour", kT0 + 3600, 0},
        {"half a second early", kT0 + 7199.5, 2},
        {"a second late", kT0 + 7201, std::nullopt},
        {"a gate front's instant", kT0 + 5400, std::nullopt},
        {"an empty front", kT0 + 3 * 3600, std::nullopt},
        {"no front", kT0 + 4 * 3600, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pick = nearest_held_state(fronts, c.t, 0, 0);
        EXPECT_EQ(pick.has_value(), c.front.has_value());
        if (pick && c.front) {
            EXPECT_EQ(pick->front, *c.front);
        }
    }
}

// Sets only what the choice of the best state looks at; the position is the same for all. A NaN in
// `away` marks a state off its leg.
HeldState scored(float left, float away, std::uint8_t fresh) {
    HeldState s = state(0, 0);
    s.left = left;
    s.away = away;
    s.fresh = fresh;
    return s;
}

TEST(BestHeldState, FreshStatesWithAValue) {
    struct Case {
        const char* name;
        std::vector<HeldState> states;
        BestBy by;
        std::optional<std::size_t> expected;
    };
    // A stale state loses even with the better value, as 5 does against 20. NaN has to be skipped
    // outright: held as the best so far, it would compare false with every later value and never
    // be replaced. On a tie the earlier state stays.
    const std::vector<Case> cases = {
        {"least left", {scored(30, 1, 1), scored(10, 1, 1), scored(20, 1, 1)}, BestBy::least_left, 1},
        {"least left, a stale state skipped",
         {scored(30, 1, 1), scored(5, 1, 0), scored(20, 1, 1)},
         BestBy::least_left,
         2},
        {"least left, NaN skipped", {scored(kNaNF, 1, 1), scored(40, 1, 1)}, BestBy::least_left, 1},
        {"least left, a tie: the earlier", {scored(9, 1, 1), scored(7, 1, 1), scored(7, 1, 1)}, BestBy::least_left, 1},
        {"largest away", {scored(1, 30, 1), scored(1, 50, 1), scored(1, 40, 1)}, BestBy::largest_away, 1},
        {"largest away, off the leg skipped", {scored(1, kNaNF, 1), scored(1, 3, 1)}, BestBy::largest_away, 1},
        {"largest away, a stale state skipped", {scored(1, 90, 0), scored(1, 3, 1)}, BestBy::largest_away, 1},
        {"largest away, a tie: the earlier", {scored(1, 8, 1), scored(1, 8, 1)}, BestBy::largest_away, 0},
        {"every state off its leg", {scored(1, kNaNF, 1), scored(2, kNaNF, 1)}, BestBy::largest_away, std::nullopt},
        {"no fresh state", {scored(1, 1, 0)}, BestBy::least_left, std::nullopt},
        {"no state", {}, BestBy::least_left, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(best_held_state(front(1, c.states), c.by), c.expected);
    }
}

TEST(MarkHours, SixTwelveEighteenThenDays) {
    struct Case {
        double duration;
        std::vector<double> hours;
    };
    // Marks stand at 6, 12, 18 and 24 hours and then every 24, up to the duration: 100 hours end
    // at 96. A duration a hair under 6 still gets its mark, so rounding in the times does not lose
    // one.
    const std::vector<Case> cases = {
        {5.9, {}},
        {6 - 1e-7, {6}},
        {18, {6, 12, 18}},
        {30, {6, 12, 18, 24}},
        {48, {6, 12, 18, 24, 48}},
        {100, {6, 12, 18, 24, 48, 72, 96}},
        {std::nan(""), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(mark_hours(c.duration), c.hours);
    }
}

// A route from (45, -30) eastward along the parallel for 13 hours, held at 6 h and at 12 h,
// with one gate front between them.
HeldRoute eastward() {
    HeldRoute r;
    r.id = "0123456789abcdef";
    r.start_lat = 45;
    r.start_lon = -30;
    r.destination_lat = 45;
    r.destination_lon = -20;
    r.route.start_time = kT0;
    r.route.end_time = kT0 + 13 * 3600;
    // Half a degree of longitude an hour, both ends included: the route is at -27 after 6 hours
    // and at -24 after 12.
    for (int h = 0; h <= 13; ++h) {
        search::RoutePoint p;
        p.time = kT0 + h * 3600;
        p.lat = 45;
        p.lon = -30 + 0.5 * h;
        r.route.points.push_back(p);
    }
    // b lies on the route and has the least left, but is off its leg, so the nearest and the
    // farthest state at 6 h differ: b and a.
    HeldState a = state(45.2F, -27, -1), b = state(45, -27, -1), c = state(44.8F, -27, -1);
    a.sail = 2, b.sail = 3, c.sail = 4;
    a.left = 200, b.left = 180, c.left = 190;
    a.away = 130, b.away = kNaNF, c.away = 125;
    // Parent 1 is b in the 6 h front. The states of the 12 h front have parent 0, which is this
    // gate state and not a.
    HeldState gate = state(45, -26, 1);
    gate.sail = 5;
    HeldState d = state(45, -24, 0), e = state(45.3F, -24.5F, 0);
    d.sail = 6, e.sail = 7;
    d.left = 90, e.left = 95;
    d.away = kNaNF, e.away = kNaNF;
    r.isochrones = {front(6, {a, b, c}), front(8.5, {gate}, true), front(12, {d, e})};
    return r;
}

TEST(HeldPath, FromTheStartThroughTheAncestors) {
    const HeldRoute r = eastward();
    // State e of the 12 h front. Its path goes back through the gate state to b and then to the
    // start, and is given from the start onward, each point as longitude, latitude.
    const HeldPick pick{2, 1};
    const std::vector<std::array<double, 2>> path = held_path(r, pick);
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path[0], (std::array<double, 2>{-30, 45}));
    EXPECT_EQ(path[1], (std::array<double, 2>{-27, 45}));  // b, the gate's parent
    EXPECT_EQ(path[2], (std::array<double, 2>{-26, 45}));
    // The state holds floats, so the expected numbers are widened from floats too; a plain 45.3
    // would not be equal.
    EXPECT_EQ(path[3], (std::array<double, 2>{double(-24.5F), double(45.3F)}));
    // One sail for each stretch, that of the state it leads to, so there is one fewer than there
    // are points.
    EXPECT_EQ(held_sails(r, pick), (std::vector<std::uint8_t>{3, 5, 7}));

    const Json j = held_state_json(r, {0, 0});
    // The text has 45.2 although the float nearest to it widens to 45.2000008, so numbers are
    // rounded on the way out.
    EXPECT_EQ(j.dump(), R"({"lat":45.2,"lon":-27.0,"left":200.0,"away":130.0,"path":[[-30.0,45.0],[-27.0,45.2]],)"
                        R"("sails":[2]})");
}

TEST(BestMark, NearestToTheGoalAndFarthestAlongTheLeg) {
    const HeldRoute r = eastward();
    const Json best = best_json(r);
    // The route lasts 13 hours, so 6 and 12 are its only marks.
    ASSERT_EQ(best["marks"].size(), 2u) << best.dump();

    const Json& six = best["marks"][0];
    EXPECT_EQ(six["hours"], 6.0);
    EXPECT_EQ(six["t"], "2026-09-10T18:00:00Z");
    // The route is at (45, -27) at 6 h: nearest it is b, which is off its leg.
    EXPECT_EQ(six["route"].dump(), R"({"lat":45.0,"lon":-27.0,"left":180.0,"away":0.0})");
    // b again, with 180 left. The farthest is a with 130, because b has no value there.
    EXPECT_EQ(six["near"]["left"], 180.0);
    EXPECT_EQ(six["near"]["sails"], Json::array({3}));
    EXPECT_EQ(six["farthest"]["away"], 130.0);
    EXPECT_EQ(six["farthest"]["lat"], 45.2);

    const Json& twelve = best["marks"][1];
    EXPECT_EQ(twelve["hours"], 12.0);
    EXPECT_EQ(twelve["near"]["left"], 90.0);
    EXPECT_EQ(twelve["near"]["path"].size(), 4u);
    EXPECT_TRUE(twelve["farthest"].is_null());  // every state off its leg
}

TEST(BestMark, MarksThatCannotBeMadeAreLeftOut) {
    struct Case {
        const char* name;
        void (*change)(HeldRoute&);
        std::vector<double> hours;
    };
    // A front may be up to half an hour from its mark, the limit included: 1800 seconds keep it,
    // 1801 drop it. A mark whose states are all stale or have no value left is dropped alone, and
    // the 12 h mark stays.
    const std::vector<Case> cases = {
        {"as drawn", [](HeldRoute&) {}, {6, 12}},
        {"the 6 h front more than half an hour off", [](HeldRoute& r) { r.isochrones[0].time += 1801; }, {12}},
        {"the 6 h front half an hour off", [](HeldRoute& r) { r.isochrones[0].time += 1800; }, {6, 12}},
        {"no fresh state at 6 h",
         [](HeldRoute& r) {
             for (HeldState& s : r.isochrones[0].states) s.fresh = 0;
         },
         {12}},
        {"no left at 6 h",
         [](HeldRoute& r) {
             for (HeldState& s : r.isochrones[0].states) s.left = kNaNF;
         },
         {12}},
        {"a route shorter than 6 h", [](HeldRoute& r) { r.route.end_time = kT0 + 5 * 3600; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new route for each case, so that no change carries over to the next.
        HeldRoute r = eastward();
        c.change(r);
        std::vector<double> hours;
        // Kept in a variable: a loop directly over the marks of a temporary would outlive the
        // object they belong to.
        const Json best = best_json(r);
        for (const Json& m : best["marks"]) hours.push_back(m["hours"].get<double>());
        EXPECT_EQ(hours, c.hours);
    }
}

TEST(NearJson, TheStateAndItsPath) {
    const HeldRoute r = eastward();
    const Json j = near_json(r, {2, 0});
    std::string keys;
    for (const auto& [k, v] : j.items()) keys += k + ",";
    // The JSON type keeps its keys in the order they were added, so this fixes the order as well
    // as the names.
    EXPECT_EQ(keys, "t,hours,lat,lon,heading,twa,tack,sail,speed,twd,tws,stamina,penalty,toGo,left,away,path,sails,");
    EXPECT_EQ(j["t"], "2026-09-11T00:00:00Z");
    // Counted from the route's start to the time of the front.
    EXPECT_EQ(j["hours"], 12.0);
    EXPECT_EQ(j["tack"], "port");
    EXPECT_EQ(j["toGo"], 169.8);  // 4° of longitude at 45 N
    EXPECT_EQ(j["away"].dump(), "null");
    EXPECT_EQ(j["path"].size(), j["sails"].size() + 1);
    EXPECT_EQ(j["path"][0], Json::array({-30.0, 45.0}));
}

}  // namespace
}  // namespace mrv::api
