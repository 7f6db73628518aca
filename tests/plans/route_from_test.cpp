/*
 * Cuts a kept route at a given time and checks what is left, its start state and the error texts.
 * The fixture is a route of three points an hour apart, and each case passes a time together with
 * a start state marked by a latitude of -1. A cut builds a new first point and start state at that
 * time and keeps the points after it. Near either end, or with fewer than two points, the route
 * comes back whole with the passed start state. A time past the end gives an error instead.
 */
#include "plans/route_from.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "search/search_node.hpp"

namespace mrv::plans {
namespace {

constexpr double kS = 1'789'041'600;  // 2026-09-10 12:00:00 UTC

// Sails 1 and 3 give tack 1 and sail 2 gives tack 0, so sail and tack both tell which point a cut
// was taken from. Maneuvers are non-zero here so that the cut's reset to 0 shows.
search::RoutePoint point(double minutes, double lat, double lon, double heading, std::uint8_t sail) {
    search::RoutePoint p;
    p.time = kS + minutes * 60;
    p.lat = lat;
    p.lon = lon;
    p.heading = heading;
    p.twa = heading - 180;
    p.order_kind = search::OrderKind::heading;
    p.stamina = 90 + minutes / 10;
    p.sail = sail;
    p.tack = sail % 2;
    p.maneuvers = 4;
    return p;
}

// Points at 0, 60 and 120 minutes; the longitude runs on past 180 as a route's does.
KeptRoute route() {
    KeptRoute r;
    r.points = {point(0, 10, 179, 45, 1), point(60, 11, 181, 90, 2), point(120, 12, 183, 135, 3)};
    r.start_time = kS;
    r.start.time = kS;
    // Differs from the 90, 96 and 102 of the points, so stamina taken from the route's own start
    // would not match a cut.
    r.start.stamina = 77;
    r.reason = search::EndReason::WindEnded;
    return r;
}

search::SailState marked_start() {
    search::SailState s;
    s.time = kS;
    s.lat = -1;  // told apart from the route's own start state
    return s;
}

// The limits are inclusive: 1 s after the start and 60 s before the last point still leave the
// route whole, while 2 s and 61 s are cut in the next test.
TEST(RouteFrom, LeftAsItIsNearItsEnds) {
    const KeptRoute r = route();
    struct Case {
        const char* name;
        double t;
    };
    const Case cases[] = {
        {"before the start", kS - 600},
        {"at the start", kS},
        {"half a second after the start", kS + 0.5},
        {"one second after the start", kS + 1},
        {"in the last minute", kS + 120 * 60 - 30},
        {"a minute before the last point", kS + 120 * 60 - 60},
        {"at the last point", kS + 120 * 60},
    };
    for (const Case& c : cases) {
        const auto out = route_from(r, marked_start(), c.t);
        ASSERT_TRUE(out.has_value()) << c.name;
        EXPECT_EQ(out->points.size(), 3u) << c.name;
        EXPECT_EQ(out->points[0].time, kS) << c.name;
        EXPECT_EQ(out->start_time, kS) << c.name;
        EXPECT_EQ(out->start.lat, -1) << c.name;
    }
}

TEST(RouteFrom, CutInsideTheRoute) {
    struct Case {
        const char* name;
        double t;
        std::size_t count;  // points left
        double lat, lon;  // of the new first point
        std::uint8_t sail;  // of the point sailed from at t
    };
    // Each leg runs 1 degree of latitude and 2 of longitude in 3600 s, so 2 s in gives 10 + 2/3600
    // and 179 + 4/3600. A time exactly on the middle point drops the first leg and takes sail 2,
    // the sail of the leg that begins there.
    const Case cases[] = {
        {"two seconds after the start", kS + 2, 3, 10 + 2.0 / 3600, 179 + 4.0 / 3600, 1},
        {"half way along the first leg", kS + 1800, 3, 10.5, 180, 1},
        {"on the middle point", kS + 3600, 2, 11, 181, 2},
        {"just past a minute before the end", kS + 120 * 60 - 61, 2, 12 - 61.0 / 3600, 183 - 122.0 / 3600, 2},
    };
    for (const Case& c : cases) {
        const auto out = route_from(route(), marked_start(), c.t);
        ASSERT_TRUE(out.has_value()) << c.name;
        ASSERT_EQ(out->points.size(), c.count) << c.name;
        const search::RoutePoint& p = out->points[0];
        EXPECT_EQ(p.time, c.t) << c.name;
        EXPECT_NEAR(p.lat, c.lat, 1e-9) << c.name;
        EXPECT_NEAR(p.lon, c.lon, 1e-9) << c.name;
        EXPECT_EQ(p.sail, c.sail) << c.name;
        EXPECT_EQ(p.maneuvers, 0) << c.name;
        EXPECT_EQ(out->points.back().time, kS + 120 * 60) << c.name;
        EXPECT_EQ(out->start_time, c.t) << c.name;
        EXPECT_EQ(out->reason, search::EndReason::WindEnded) << c.name;

        // The start state must agree exactly with the new first point, and any penalty is gone: 0
        // s left at ratio 1.
        const search::SailState& s = out->start;
        EXPECT_EQ(s.time, c.t) << c.name;
        EXPECT_EQ(s.lat, p.lat) << c.name;
        EXPECT_EQ(s.lon, p.lon) << c.name;
        EXPECT_EQ(s.heading, p.heading) << c.name;
        EXPECT_EQ(s.twa, p.twa) << c.name;
        EXPECT_EQ(s.penalty_left, 0) << c.name;
        EXPECT_EQ(s.penalty_ratio, 1) << c.name;
        EXPECT_EQ(s.stamina, p.stamina) << c.name;
        EXPECT_EQ(s.sail, c.sail) << c.name;
        EXPECT_EQ(s.tack, c.sail % 2 == 1) << c.name;
    }
}

// Stamina comes from the point sailed from and is not interpolated: at 4000 s a value between -4
// and 102 would be about 7.8, not 0.
TEST(RouteFrom, StaminaClampedIntoItsRange) {
    KeptRoute r = route();
    r.points[0].stamina = 130;
    r.points[1].stamina = -4;
    EXPECT_EQ(route_from(r, marked_start(), kS + 600)->start.stamina, 100);
    EXPECT_EQ(route_from(r, marked_start(), kS + 4000)->start.stamina, 0);
}

TEST(RouteFrom, ShortRoutesStayAsTheyAre) {
    KeptRoute one = route();
    one.points.resize(1);
    // With two or more points, a time an hour in would be cut; one point has no leg to cut, so
    // even the start time stays.
    one.points[0].time = kS + 7200;  // a single point later than the start
    const auto out = route_from(one, marked_start(), kS + 3600);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->points.size(), 1u);
    EXPECT_EQ(out->start_time, kS);
    EXPECT_EQ(out->start.lat, -1);
}

TEST(RouteFrom, ATimeAfterTheEndIsRefused) {
    KeptRoute empty = route();
    empty.points.clear();
    struct Case {
        const char* name;
        KeptRoute route;
        double t;
        const char* message;
    };
    // Texts are cut to the minute, so 14:00:01 reads the same as the end at 14:00. Without points
    // the end is the start time, 12:00. A time that is not a number is refused too and prints as
    // the epoch.
    const Case cases[] = {
        {"a second after the last point", route(), kS + 7201,
         "the time 2026-09-10 14:00 UTC is after the route's end at 2026-09-10 14:00 UTC"},
        {"a day later", route(), kS + 86400,
         "the time 2026-09-11 12:00 UTC is after the route's end at 2026-09-10 14:00 UTC"},
        {"after the start of a route without points", empty, kS + 60,
         "the time 2026-09-10 12:01 UTC is after the route's end at 2026-09-10 12:00 UTC"},
        {"not a number", route(), std::nan(""),
         "the time 1970-01-01 00:00 UTC is after the route's end at 2026-09-10 14:00 UTC"},
    };
    for (const Case& c : cases) {
        const auto out = route_from(c.route, marked_start(), c.t);
        ASSERT_FALSE(out.has_value()) << c.name;
        EXPECT_EQ(out.error().chain(), c.message) << c.name;
    }
}

}  // namespace
}  // namespace mrv::plans
