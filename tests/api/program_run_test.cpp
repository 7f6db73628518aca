// The programme's answer in its outcome forms, and the held route taken up from an instant.
#include "api/routes/program_run.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/routes/held_route_from.hpp"
#include "api_times.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

using testing_support::kT0;

// The second value of a MarkCheck depends on its first: with true it is an arrival time in
// seconds, here so many hours after kT0.
plans::MarkCheck arrived(double hours) { return {true, kT0 + hours * 3600}; }
// With false the same field holds the distance still to go, which the JSON shows as toGo in place
// of arrival.
plans::MarkCheck short_by(double nm) { return {false, nm}; }

// Builds a run in which only the two arrival checks vary between cases; the rest is fixed, so the
// expected strings below depend on these exact numbers.
ProgramRun run_with(plans::MarkCheck full, plans::MarkCheck program) {
    ProgramRun run;
    // The angles sit just off a tenth to show the rounding: -120.04 is written as -120.0 and
    // 200.05 as 200.1. The first order has no manoeuvres and sail 2; the second has 5 for both,
    // and its manoeuvre value comes out as tack and sailChange.
    run.fit.orders = {plans::FittedOrder{kT0, -120.04, 200.05, 0, 2, search::OrderKind::twa},
                      plans::FittedOrder{kT0 + 3600, 95, 10, 5, 5, search::OrderKind::heading}};
    run.fit.tolerance = 1.5;
    run.fit.end = kT0 + 24 * 3600;
    run.fit.max_orders = 15;
    run.fit.fits = true;
    run.autosail = true;
    // The last three numbers become behind, apart and drift, swapped in order: 1.234 is apart and
    // 0.555 is behind.
    run.replay = plans::Replay{full, program, kT0 + 24 * 3600, 1.234, 0.555, 0.125};
    return run;
}

TEST(ProgrammeJson, KeysOrdersAndOutcomes) {
    const Json j = programme_json(run_with(arrived(30), arrived(30.5)), 24);
    std::string keys;
    // ordered_json keeps insertion order, so this string pins the order of the keys as well as
    // their names. Each key adds a comma, hence the one at the end of the expected text.
    for (const auto& [k, v] : j.items()) keys += k + ",";
    EXPECT_EQ(keys,
              "points,programmed,budget,hours,tolerance,until,fits,autosail,full,program,hand,behind,apart,drift,"
              "minutes,");
    // The sign of the wind angle gives the tack: -120 is port and 95 is starboard. Both angles are
    // written whichever of them the order steers by.
    EXPECT_EQ(j["points"].dump(),
              R"([{"t":"2026-09-10T12:00:00Z","steer":"twa","twa":-120.0,"heading":200.1,"tack":"port","sail":2,)"
              R"("maneuvers":[]},{"t":"2026-09-10T13:00:00Z","steer":"heading","twa":95.0,"heading":10.0,)"
              R"("tack":"starboard","sail":5,"maneuvers":["tack","sailChange"]}])");
    EXPECT_EQ(j["programmed"], 1);
    EXPECT_EQ(j["budget"], 15);
    EXPECT_EQ(j["until"], "2026-09-11T12:00:00Z");
    EXPECT_EQ(j["hand"], "2026-09-11T12:00:00Z");
    // Two decimals, with halves rounded away from zero: 0.125 gives 0.13, not 0.12.
    EXPECT_EQ(j["behind"], 0.56);
    EXPECT_EQ(j["apart"], 1.23);
    EXPECT_EQ(j["drift"], 0.13);
}

TEST(ProgrammeJson, MinutesOnlyWhenBothArrived) {
    struct Case {
        const char* name;
        plans::MarkCheck full, program;
        std::string full_json, program_json, minutes;
    };
    // The minutes are the programme's arrival less that of the route's own orders. 30.5 h against
    // 30 h gives 30.0, and 29.99 h against 30 h is 36 s earlier, so -0.6. If either falls short
    // there is no difference to give and the value is null.
    const std::vector<Case> cases = {
        {"both arrived", arrived(30), arrived(30.5), R"({"arrival":"2026-09-11T18:00:00Z"})",
         R"({"arrival":"2026-09-11T18:30:00Z"})", "30.0"},
        {"the programme first", arrived(30), arrived(29.99), R"({"arrival":"2026-09-11T18:00:00Z"})",
         R"({"arrival":"2026-09-11T17:59:24Z"})", "-0.6"},
        {"the programme did not arrive", arrived(30), short_by(12.345), R"({"arrival":"2026-09-11T18:00:00Z"})",
         R"({"toGo":12.3})", "null"},
        {"the route's own orders did not arrive", short_by(0.04), arrived(30), R"({"toGo":0.0})",
         R"({"arrival":"2026-09-11T18:00:00Z"})", "null"},
        {"neither arrived", short_by(100), short_by(101.25), R"({"toGo":100.0})", R"({"toGo":101.3})", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json j = programme_json(run_with(c.full, c.program), 24);
        // Comparing dumped text also checks that arrival and toGo do not appear together and that
        // toGo keeps one decimal, as in 0.0.
        EXPECT_EQ(j["full"].dump(), c.full_json);
        EXPECT_EQ(j["program"].dump(), c.program_json);
        EXPECT_EQ(j["minutes"].dump(), c.minutes);
    }
}

// Points every hour for three hours.
HeldRoute three_hours() {
    HeldRoute r;
    r.route.start_time = kT0;
    for (int h = 0; h <= 3; ++h) {
        search::RoutePoint p;
        p.time = kT0 + h * 3600;
        p.lat = 45;
        p.lon = -30 + h;
        p.sail = 1;
        r.route.points.push_back(p);
    }
    r.start.time = kT0;
    r.start.lat = 45;
    r.start.lon = -30;
    r.start.stamina = 77;  // told apart from the points' stamina
    return r;
}

// Pins the limits of the cut. An instant before the start or up to one second after it gives the
// whole route, and a later one needs more than 60 s left before the last point: 61 s passes, 60 s
// is refused.
TEST(HeldRouteFrom, WholeCutOrTooLate) {
    HeldRoute one = three_hours();
    one.route.points.resize(1);
    HeldRoute short_route = three_hours();
    short_route.route.points.resize(2);
    // Only 30 s long, so a cut at kT0 + 1 would leave 29 s. The case expects the whole route,
    // which shows that closeness to the start counts before the minute rule.
    short_route.route.points[1].time = kT0 + 30;
    struct Case {
        const char* name;
        HeldRoute route;
        std::optional<double> from;
        double start;  // of the rest taken; 0: refused
        std::string error;
    };
    const double last = kT0 + 3 * 3600;
    const std::vector<Case> cases = {
        {"no instant", three_hours(), std::nullopt, kT0, ""},
        {"half a second after the start", three_hours(), kT0 + 0.5, kT0, ""},
        {"before the start", three_hours(), kT0 - 600, kT0, ""},
        {"half way", three_hours(), kT0 + 5400, kT0 + 5400, ""},
        {"61 s before the last point", three_hours(), last - 61, last - 61, ""},
        {"30 s before the last point", three_hours(), last - 30, 0,
         "nothing is left of the route to sail from 2026-09-10T14:59:30Z: its last point is at 2026-09-10T15:00:00Z"},
        {"a minute before the last point", three_hours(), last - 60, 0,
         "nothing is left of the route to sail from 2026-09-10T14:59:00Z: its last point is at 2026-09-10T15:00:00Z"},
        {"at the last point", three_hours(), last, 0,
         "nothing is left of the route to sail from 2026-09-10T15:00:00Z: its last point is at 2026-09-10T15:00:00Z"},
        {"a day later", three_hours(), last + 86400, 0,
         "nothing is left of the route to sail from 2026-09-11T15:00:00Z: its last point is at 2026-09-10T15:00:00Z"},
        {"a route of one point", one, kT0 + 5400, kT0, ""},
        {"within a second of the start of a route shorter than a minute", short_route, kT0 + 1, kT0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rest = held_route_from(c.route, c.from);
        // An empty error text marks a case that must succeed; otherwise the refusal is checked and
        // the loop moves on, as there is no rest to look at.
        if (!c.error.empty()) {
            ASSERT_FALSE(rest.has_value());
            EXPECT_EQ(rest.error().status, 400);
            EXPECT_EQ(rest.error().message, c.error);
            continue;
        }
        ASSERT_TRUE(rest.has_value()) << rest.error().message;
        EXPECT_EQ(rest->start_time, c.start);
        EXPECT_EQ(rest->start.time, c.start);
        // The cut route must begin with a point at the instant itself, even when that falls
        // between two hourly points, as 5400 s does.
        EXPECT_EQ(rest->points.front().time, c.start);
        // The whole route keeps its own start state; a cut one starts from the point's state.
        EXPECT_EQ(rest->start.stamina == 77, c.start == kT0);
    }
}

}  // namespace
}  // namespace mrv::api
