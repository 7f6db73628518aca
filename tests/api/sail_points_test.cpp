// The sail programme's points read into orders.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/routes/sail_points.hpp"
#include "api/time_text.hpp"
#include "api_times.hpp"

namespace mrv::api::test {
namespace {

// 13:00 UTC on 2026-09-10, since the orders sent for 14:00 below come out at kStart + 3600. The
// end is therefore 19:00 UTC. The literal times in these tests depend on both values and must move
// with them.
const double kStart = seconds_of(kNow);
const double kEnd = kStart + 6 * 3600;

// The braces fill the body by position: time, twa, heading, sail. Leaving the time out gives a
// point fit to be the first one; a later point must pass it.
PointBody twa(double value, std::optional<std::string> time = std::nullopt) { return {time, value, {}, {}}; }
PointBody heading(double value, std::optional<std::string> time = std::nullopt) { return {time, {}, value, {}}; }

// Angles are brought into one range before they reach the search. A wind angle of -180 becomes
// 180, so the same course has a single sign, while -45 keeps its side. Headings wrap into 0 up to
// but not including 360: 370 gives 10, -10 gives 350 and 360 gives 0.
TEST(SailPoints, SettingsAndOrders) {
    struct Case {
        const char* name;
        PointBody point;
        search::OrderKind kind;
        double value;
    };
    const std::vector<Case> cases = {
        {"twa -180 sails 180", twa(-180), search::OrderKind::twa, 180},
        {"twa 180", twa(180), search::OrderKind::twa, 180},
        {"twa -45", twa(-45), search::OrderKind::twa, -45},
        {"heading 370 sails 10", heading(370), search::OrderKind::heading, 10},
        {"heading -10 sails 350", heading(-10), search::OrderKind::heading, 350},
        {"heading 360 sails 0", heading(360), search::OrderKind::heading, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each as the setting at the start, and as a later order.
        PointBody later = c.point;
        later.time = "2026-09-10T14:00:00Z";
        // The same angle goes through both paths: the first point ends up in first_kind and
        // first_value, the second in orders. That is why two points give a single order.
        const std::vector<PointBody> points = {c.point, later};
        const auto got = check_sail_points(points, 0, kStart, kEnd, kNow);
        ASSERT_TRUE(got.has_value()) << got.error().message;
        EXPECT_EQ(got->first_kind, c.kind);
        EXPECT_EQ(got->first_value, c.value);
        ASSERT_EQ(got->orders.size(), 1u);
        EXPECT_EQ(got->orders[0].kind, c.kind);
        EXPECT_EQ(got->orders[0].value, c.value);
        EXPECT_EQ(got->orders[0].time, kStart + 3600);
    }
}

TEST(SailPoints, Refusals) {
    struct Case {
        const char* name;
        std::vector<PointBody> points;
        std::string message;
    };
    // Starts from a valid wind angle and adds a heading, so having both is the sole fault.
    PointBody both = twa(90);
    both.heading = 10;
    PointBody neither;
    PointBody code0 = twa(90);
    code0.sail = "code0";
    // Has a valid time because it stands second in its case; without one the point would also
    // break the rule on times.
    PointBody nosuch = twa(90, "2026-09-10T14:00:00Z");
    nosuch.sail = "kite";
    // Each message counts points from 0, with the setting at the start as point 0. The time cases
    // sit right on the limits: 19:00:00 equals kEnd and is refused, so the end is exclusive, while
    // 12:59:59 and 14:59:59 are one second before the start and before the preceding point.
    const std::vector<Case> cases = {
        {"none", {}, "one point at least: the setting at the start"},
        {"both", {both}, "point 0: one of twa (\u2212180 to 180) or heading"},
        {"neither", {neither}, "point 0: one of twa (\u2212180 to 180) or heading"},
        {"twa beyond 180", {twa(180.5)}, "point 0: one of twa (\u2212180 to 180) or heading"},
        {"twa not finite", {twa(std::nan(""))}, "point 0: one of twa (\u2212180 to 180) or heading"},
        {"heading not finite", {heading(INFINITY)}, "point 0: one of twa (\u2212180 to 180) or heading"},
        {"sail not allowed", {code0}, "point 0: the Code 0 needs the reach option"},
        {"unknown sail", {twa(90), nosuch}, "point 1: unknown sail kite"},
        {"second without time", {twa(90), twa(80)}, "point 1: its time"},
        {"at the end",
         {twa(90), twa(80, "2026-09-10T19:00:00Z")},
         "point 1 at 2026-09-10 19:00:00 UTC: after the one before, before the end"},
        {"before the start",
         {twa(90), twa(80, "2026-09-10T12:59:59Z")},
         "point 1 at 2026-09-10 12:59:59 UTC: after the one before, before the end"},
        {"before the one before",
         {twa(90), twa(80, "2026-09-10T15:00:00Z"), twa(70, "2026-09-10T14:59:59Z")},
         "point 2 at 2026-09-10 14:59:59 UTC: after the one before, before the end"},
        {"bad time", {twa(90), twa(80, "soon")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = check_sail_points(c.points, 0, kStart, kEnd, kNow);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().status, 400);
        // An empty message marks a case whose wording is not pinned, here the unreadable time
        // "soon"; its status must still be 400.
        if (!c.message.empty()) {
            EXPECT_EQ(got.error().message, c.message);
        }
    }
    // The copies share one valid instant, which is allowed between neighbours, so the count is
    // what gets reported.
    std::vector<PointBody> many(101, twa(90, "2026-09-10T14:00:00Z"));
    EXPECT_EQ(check_sail_points(many, 0, kStart, kEnd, kNow).error().message, "101 points: at most 100");
}

TEST(SailPoints, SailsAndSameInstants) {
    // Sail names are read with surrounding spaces dropped, as " auto " shows. The second and third
    // points share 14:00, and both are kept in their given order: a point is refused for being
    // earlier than the one before, not for being equal to it.
    PointBody first = twa(90);
    first.sail = " auto ";
    PointBody second = twa(100, "2026-09-10T14:00:00Z");
    second.sail = "Light jib";
    PointBody third = twa(110, "2026-09-10T14:00:00Z");
    third.sail = "";
    const std::vector<PointBody> points = {first, second, third};
    const auto got = check_sail_points(points, 1 /* light */, kStart, kEnd, kNow);
    ASSERT_TRUE(got.has_value()) << got.error().message;
    // Compared as an optional, so this fails both when no sail was read and when a different one
    // was.
    EXPECT_EQ(got->first_sail, std::optional<std::uint8_t>(search::kSailModeAuto));
    ASSERT_EQ(got->orders.size(), 2u);
    EXPECT_EQ(got->orders[0].sail, 4);
    EXPECT_EQ(got->orders[1].sail, 0);
    // A first point's time is not read, even in the past.
    const std::vector<PointBody> past = {twa(90, "2001-01-01T00:00:00Z")};
    const auto first_only = check_sail_points(past, 0, kStart, kEnd, kNow);
    ASSERT_TRUE(first_only.has_value());
    // A first point that names no sail leaves this unset, which stays distinct from asking for
    // auto.
    EXPECT_FALSE(first_only->first_sail.has_value());
}

}  // namespace
}  // namespace mrv::api::test
