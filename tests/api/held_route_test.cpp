// Held routes: the list of six in order of use, exact ids, the fronts held from a hand-made
// search result (parents across skipped fronts, gate fronts, fresh ground, distances along the
// course), and the live progress answer.
#include <cmath>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/api_state.hpp"
#include "api/build_state.hpp"
#include "api/routes/held_route.hpp"
#include "api/routes/live_routes.hpp"
#include "api_times.hpp"
#include "geometry/geodesy.hpp"
#include "state_fixture.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

using testing_support::kT0;

// A state over an empty data directory: no run, no land.
class EmptyState {
public:
    EmptyState() {
        auto built = build_state(test::base_config(dir_.path()), feed::UtcClock::starting_at(Instant{}));
        // A failed build is reported with ADD_FAILURE and a return, since gtest's fatal ASSERT
        // macros cannot be used in a constructor.
        if (!built) {
            ADD_FAILURE() << built.error().chain();
            return;
        }
        state_ = built->state;
    }
    ApiState& operator*() const { return *state_; }
    const std::shared_ptr<ApiState>& shared() const { return state_; }

private:
    // Declared before state_ because members are destroyed in reverse order: the fixture lets go
    // of the state before the directory object ends.
    test::TempDir dir_;
    std::shared_ptr<ApiState> state_;
};

std::shared_ptr<const HeldRoute> route_named(std::string id) {
    auto r = std::make_shared<HeldRoute>();
    r->id = std::move(id);
    return r;
}

// Copies the ids in stored order, front first, so a test can compare both membership and order of
// use in one expectation.
std::vector<std::string> ids(const RouteStore& routes) {
    std::vector<std::string> out;
    for (const auto& r : routes.held) out.push_back(r->id);
    return out;
}

TEST(HeldRoutes, SixMostRecentlyUsed) {
    EmptyState empty;
    RouteStore& state = (*empty).routes;
    // Each kept route goes to the front, so the seventh pushes r1 off the end and its lookup
    // answers 404.
    for (int i = 1; i <= 7; ++i) keep_route(state, route_named("r" + std::to_string(i)));
    EXPECT_EQ(ids(state), (std::vector<std::string>{"r7", "r6", "r5", "r4", "r3", "r2"}));
    EXPECT_EQ(held_route(state, "r1").error().status, 404);
    EXPECT_EQ(held_route(state, "r1").error().message,
              "this route is no longer held (mrv-api restarted, or routed many times since): route again");

    EmptyState other;
    RouteStore& saved = (*other).routes;
    // Filled to exactly six, nothing has been dropped yet. Looking up r1 turns r6..r1 into r1, r6,
    // r5, r4, r3, r2, so keeping r7 then drops r2 and not r1.
    for (int i = 1; i <= 6; ++i) keep_route(saved, route_named("r" + std::to_string(i)));
    ASSERT_TRUE(held_route(saved, "r1").has_value());  // the oldest, looked up, moves to the front
    keep_route(saved, route_named("r7"));
    EXPECT_EQ(ids(saved), (std::vector<std::string>{"r7", "r1", "r6", "r5", "r4", "r3"}));
}

TEST(HeldRoutes, IdsAreExact) {
    EmptyState empty;
    RouteStore& state = (*empty).routes;
    const std::string id = new_route_id();
    EXPECT_TRUE(std::regex_match(id, std::regex("^[0-9a-f]{16}$"))) << id;
    keep_route(state, route_named(id));
    std::string upper = id;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // An id that happens to hold only digits is unchanged by toupper and would rightly be found,
    // so the case check applies only when a letter changed.
    if (upper != id) {
        EXPECT_FALSE(held_route(state, upper).has_value());
    }
    EXPECT_TRUE(held_route(state, id).has_value());
    EXPECT_NE(new_route_id(), new_route_id());  // one nanosecond or not, the sequence differs
    // With the argument held at 42, two calls must still differ, so the id cannot depend on the
    // argument alone.
    EXPECT_NE(make_route_id(42), make_route_id(42));
}

// The parent is an index into the nodes of the front just before, or kNoParent for the start.
// Speed and sail are the same for each node; the sail is checked again in the held state.
search::PathNode node(double lat, double lon, std::uint32_t parent) {
    search::PathNode n;
    n.lat = lat;
    n.lon = lon;
    n.parent = parent;
    n.speed = 10;
    n.sail = 2;
    return n;
}

TEST(BuildHeldRoute, WithoutMarks) {
    search::SearchResult r;
    // The starting front gives start_lat and start_lon and is not held as an isochrone. Of the
    // four after it, only those at +1 h and +2 h fall on the hour, hence two held fronts.
    r.isochrones.push_back({{node(45, -30, search::kNoParent)}, kT0});
    // Off the hour: skipped. Its second node's child is held in the next front.
    r.isochrones.push_back({{node(45, -29.9, 0), node(45.1, -29.9, 0)}, kT0 + 1800});
    r.isochrones.push_back({{node(45, -29.8, 1), node(45.2, -29.8, 0)}, kT0 + 3600});
    r.isochrones.push_back({{node(45, -29.7, 1)}, kT0 + 5400});
    // Its parent 0 is the single node at +1:30, whose own parent 1 is the node at 45.2, -29.8 in
    // the +1 h front. With +1:30 skipped, the held parent must therefore become 1, an index into
    // the held front and not the raw 0.
    r.isochrones.push_back({{node(45, -29.6, 0)}, kT0 + 7200});
    const HeldFronts held = build_held_route(r, {});
    ASSERT_EQ(held.isochrones.size(), 2u);
    EXPECT_EQ(held.start_lat, 45);
    EXPECT_EQ(held.start_lon, -30);
    EXPECT_EQ(held.isochrones[0].states[0].parent, -1);  // the first held front
    EXPECT_EQ(held.isochrones[1].states[0].parent, 1);  // through the skipped front at +1:30
    // Without marks there is no course to measure along, so both distances are NaN and not zero,
    // which would read as having arrived.
    EXPECT_TRUE(std::isnan(held.isochrones[1].states[0].left));
    EXPECT_TRUE(std::isnan(held.isochrones[1].states[0].away));
    EXPECT_EQ(held.isochrones[1].states[0].sail, 2);
    EXPECT_FALSE(held.isochrones[0].gate);
}

TEST(BuildHeldRoute, GateFrontsFreshGroundAndDistances) {
    search::SearchResult r;
    r.isochrones.push_back({{node(45, -30, search::kNoParent)}, kT0});
    r.isochrones.push_back({{node(45, -29, 0), node(40, -29, 0)}, kT0 + 3600});
    // One state at a gate crossing off the hour: held with gate = true.
    r.isochrones.push_back({{node(45, -28, 0)}, kT0 + 4000});
    // Two hours on: one state on ground first reached at +1 h (a neighbouring cell), one new.
    r.isochrones.push_back({{node(40.02, -29.01, 0), node(45, -27, 0)}, kT0 + 7200});
    // The crossing time is half a millisecond later than the front's own time, so the front must
    // be matched with some tolerance to be held as a gate.
    r.crossings = {{2, kT0 + 4000.0005}};
    const std::vector<gates::SearchMark> marks = {gates::Waypoint{45, -28, 0.1}, gates::Waypoint{45, -20, 0.1}};
    const HeldFronts held = build_held_route(r, marks);
    ASSERT_EQ(held.isochrones.size(), 3u);
    const HeldIsochrone& gate = held.isochrones[1];
    EXPECT_TRUE(gate.gate);
    EXPECT_EQ(gate.states[0].fresh, 1);
    const HeldIsochrone& later = held.isochrones[2];
    // 40.02, -29.01 lies 0.02° and 0.01° from the node at 40, -29 of the first hour, so it is not
    // fresh although no earlier node has exactly its position.
    EXPECT_EQ(later.states[0].fresh, 0);  // a neighbour reached 3 600 s earlier
    EXPECT_EQ(later.states[1].fresh, 1);
    EXPECT_EQ(held.isochrones[0].states[0].fresh, 1);

    // Before the crossing the next mark is the first; after it the destination.
    const HeldState& first = held.isochrones[0].states[0];
    // The leg between the two marks. A state that has not crossed the first mark still has all of
    // it to sail, so it is added to the distance to that mark.
    const double rest = geometry::distance_nm(45, -28, 45, -20);
    // At 45, -29 the course left is one degree of longitude to the first mark plus the
    // eight-degree leg, while away is the one degree from the start at -30.
    EXPECT_NEAR(first.left, geometry::distance_nm(45, -29, 45, -28) + rest, 1e-3);
    EXPECT_NEAR(first.away, geometry::distance_nm(45, -30, 45, -29), 1e-3);
    EXPECT_TRUE(std::isnan(held.isochrones[0].states[1].away));  // 5° south: far off the leg
    // This state comes after the crossing, so only the direct distance from -27 to -20 counts,
    // without the leg from the first mark.
    EXPECT_NEAR(later.states[1].left, geometry::distance_nm(45, -27, 45, -20), 1e-3);
}

// A front of 100 by 800 nodes, 0.05° apart, makes the record of first-reached ground large. The
// node at 12.5, -10 repeats i = 50, j = 400 and must be found again an hour later; 60, 40 lies
// outside the block and is fresh.
TEST(BuildHeldRoute, ManyCellsFirstReached) {
    search::SearchResult r;
    r.isochrones.push_back({{node(10, -30, search::kNoParent)}, kT0});
    search::Isochrone wide{{}, kT0 + 3600};
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 800; ++j) wide.nodes.push_back(node(10 + i * 0.05, -30 + j * 0.05, 0));
    }
    r.isochrones.push_back(std::move(wide));
    r.isochrones.push_back({{node(12.5, -10, 0), node(60, 40, 0)}, kT0 + 7200});
    const HeldFronts held = build_held_route(r, {});
    ASSERT_EQ(held.isochrones.size(), 2u);
    EXPECT_EQ(held.isochrones[0].states.size(), 80'000u);
    EXPECT_EQ(held.isochrones[1].states[0].fresh, 0);
    EXPECT_EQ(held.isochrones[1].states[1].fresh, 1);
}

TEST(ProgressJson, FreshAndStarted) {
    search::LiveProgress progress;
    // Before anything is written the answer is already complete: search 0, phase "route", empty
    // lists, and the time at the epoch.
    EXPECT_EQ(progress_json(progress, std::nullopt, std::nullopt).dump(),
              R"({"search":0,"phase":"route","t":"1970-01-01T00:00:00Z","hours":0.0,"toGo":0.0,"from":0,)"
              R"("isochrones":[],"path":[]})");
    {
        // The inner braces end the life of the locked handle before progress_json reads the same
        // progress.
        auto live = progress.lock();
        live->search = 1;
        live->time = kT0;
        // JSON has no NaN, so an unknown distance must come out as null.
        live->to_go = std::numeric_limits<double>::quiet_NaN();
    }
    EXPECT_TRUE(progress_json(progress, std::nullopt, std::nullopt)["toGo"].is_null());
    {
        auto live = progress.lock();
        live->live_path = {{kT0, 45, -30}, {kT0 + 3600, 45.123456789, -29.5}};
        // The second line has no points but still counts as an isochrone, so the list has two
        // entries for the cases below.
        live->isochrone_lines = {{kT0 + 1800, {{{-29.9, 45}, {-29.9, 45.1}}}}, {kT0 + 3600, {}}};
        live->time = kT0 + 3600;
        live->to_go = 12.345;
        live->stage = "night";
    }
    // The start index asked for is honoured only when the caller names the current search, which
    // is 1. With no search or another one, the list starts again at 0, and an index past the end,
    // such as 99999, is cut to the count of 2, giving an empty list.
    struct Case {
        std::optional<std::uint32_t> search;
        std::optional<std::uint64_t> from;
        std::uint64_t first;
    };
    for (const Case& c :
         std::vector<Case>{{std::nullopt, 1, 0}, {1, 1, 1}, {1, 99999, 2}, {2, 1, 0}, {1, std::nullopt, 0}}) {
        // 77 only marks an absent value in the failure trace; it is not passed to progress_json.
        SCOPED_TRACE(testing::Message() << c.search.value_or(77) << " " << c.from.value_or(77));
        const Json p = progress_json(progress, c.search, c.from);
        EXPECT_EQ(p["from"], c.first);
        EXPECT_EQ(p["isochrones"].size(), 2 - c.first);
    }
    // Distances are rounded to one decimal, 12.345 to 12.3, and positions to five. Path points go
    // in as latitude, longitude and come out longitude first. Hours count from the path's first
    // point at kT0.
    const Json p = progress_json(progress, std::nullopt, std::nullopt);
    EXPECT_EQ(p["phase"], "night");
    EXPECT_EQ(p["hours"], 1.0);
    EXPECT_EQ(p["toGo"], 12.3);
    EXPECT_EQ(p["path"][1].dump(), "[-29.5,45.12346]");
    EXPECT_EQ(p["isochrones"][0]["hours"], 0.5);
}

TEST(LiveGuardTest, ASharedNameStaysWithTheLaterRoute) {
    EmptyState empty;
    const std::shared_ptr<ApiState>& state = empty.shared();
    std::stop_source first_stop, second_stop;
    // The guards are on the heap so that reset() can end them in a chosen order, the earlier route
    // first.
    auto first = std::make_unique<LiveGuard>(first_stop);
    register_live(*first, share(state, &ApiState::routes), "r1");
    auto second = std::make_unique<LiveGuard>(second_stop);
    register_live(*second, share(state, &ApiState::routes), "r1");
    // Ending the first guard requests a stop on its own source, but must leave the name r1, now
    // registered by the second guard, in place.
    first.reset();
    EXPECT_TRUE(first_stop.stop_requested());
    EXPECT_TRUE(route_progress(state->routes, "r1", std::nullopt, std::nullopt).has_value());
    // stop_routing returns an error only on refusal, so an empty optional means the stop was
    // accepted; it must reach the second source.
    EXPECT_FALSE(stop_routing(state->routes, "r1").has_value());
    EXPECT_TRUE(second_stop.stop_requested());
    // Now the guard that holds the name ends, so progress and stop requests for r1 are both
    // refused.
    second.reset();
    EXPECT_EQ(route_progress(state->routes, "r1", std::nullopt, std::nullopt).error().message,
              "no route under way by this name: it has ended, or not begun yet");
    if (const std::optional<http::ApiError> refused = stop_routing(state->routes, "r1")) {
        EXPECT_EQ(refused->status, 404);
    } else {
        ADD_FAILURE() << "stopping a route that has ended is refused";
    }
}

}  // namespace
}  // namespace mrv::api
