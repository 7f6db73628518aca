/*
 * Checks when one route point gives a different order from the point before it, and the lists and
 * counts built on that. The first test pins the comparison itself, including sails under autosail.
 * The next two turn points into program entries, and the last two count orders before an instant
 * and inside time windows. Times are small plain numbers, so each expected count can be followed
 * by hand.
 */
#include "plans/program_order.hpp"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "plans/order_counts.hpp"
#include "support/non_finite.hpp"

namespace mrv::plans {
namespace {

using mrv::test_support::kInf;
using mrv::test_support::kNaN;

search::RoutePoint twa(double time, double value, std::uint8_t sail = 1, std::uint8_t maneuvers = 0) {
    search::RoutePoint p;
    p.time = time;
    p.order_kind = search::OrderKind::twa;
    p.twa = value;
    p.heading = 200 + time;  // a heading that differs at every point, never read for a twa order
    p.sail = sail;
    p.maneuvers = maneuvers;
    return p;
}

search::RoutePoint heading(double time, double value, std::uint8_t sail = 1, std::uint8_t maneuvers = 0) {
    // Building on twa() fills in every field, and the kind and heading are then replaced. The twa
    // left behind differs at every point, so comparing it for a heading order would show up as a
    // change.
    search::RoutePoint p = twa(time, -30 - time, sail, maneuvers);  // a twa that differs at every point
    p.order_kind = search::OrderKind::heading;
    p.heading = value;
    return p;
}

// Values are compared exactly and only for the kind steered. A value that is not a number differs
// even from itself, so it is a change each time, while 0.0 and -0.0 are equal. Under autosail a
// different sail is ignored, but a different value still counts.
TEST(OrderChanged, WhatCountsAsAnOrder) {
    struct Case {
        const char* name;
        search::RoutePoint previous, point;
        bool autosail;
        bool changed;
    };
    const Case cases[] = {
        {"same twa", twa(0, 45), twa(1, 45.0), false, false},
        {"other twa", twa(0, 45), twa(1, 46), false, true},
        {"twa to a heading of the same value", twa(0, 45), heading(1, 45), false, true},
        {"same heading, the twa drifting", heading(0, 90), heading(1, 90), false, false},
        {"other heading", heading(0, 90), heading(1, 91), false, true},
        {"twa not a number", twa(0, kNaN), twa(1, kNaN), false, true},
        {"heading not a number", heading(0, kNaN), heading(1, kNaN), true, true},
        {"a sail change alone", twa(0, 45, 1), twa(1, 45, 2), false, true},
        {"a sail change alone under autosail", twa(0, 45, 1), twa(1, 45, 2), true, false},
        {"minus zero is zero", twa(0, 0.0), twa(1, -0.0), false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(order_changed(c.previous, c.point, c.autosail), c.changed) << c.name;
}

// An entry holds kind, value, time and sail. The last point only closes the leg before it, so
// three points give two entries and one point gives none. Under autosail every entry carries sail
// 8 in place of the point's own.
TEST(ProgramOrders, OneEntryPerPointButTheLast) {
    const std::vector<search::RoutePoint> route = {heading(100, 270, 3), twa(200, -40, 5), twa(300, 50, 6)};
    EXPECT_EQ(program_orders(route, false), (std::vector<ProgramOrder>{{search::OrderKind::heading, 270, 100, 3},
                                                                       {search::OrderKind::twa, -40, 200, 5}}));
    EXPECT_EQ(program_orders(route, true), (std::vector<ProgramOrder>{{search::OrderKind::heading, 270, 100, 8},
                                                                      {search::OrderKind::twa, -40, 200, 8}}));
    EXPECT_EQ(program_orders(std::span(route).first(2), false),
              (std::vector<ProgramOrder>{{search::OrderKind::heading, 270, 100, 3}}));
    EXPECT_TRUE(program_orders(std::span(route).first(1), false).empty());
    EXPECT_TRUE(program_orders({}, false).empty());
}

// Unlike program_orders, this one also writes the last point, since a slice may end in the middle
// of a route. Entries already in the list stay in front.
TEST(ProgramOrders, IntoAppendsEveryPointGiven) {
    std::vector<ProgramOrder> out = {{search::OrderKind::twa, 1, 2, 3}};
    const std::vector<search::RoutePoint> slice = {twa(10, 60, 2), heading(20, 15, 4)};
    program_orders_into(slice, false, out);
    EXPECT_EQ(out, (std::vector<ProgramOrder>{{search::OrderKind::twa, 1, 2, 3},
                                              {search::OrderKind::twa, 60, 10, 2},
                                              {search::OrderKind::heading, 15, 20, 4}}));
}

TEST(CountOrdersBefore, Table) {
    // Point 1 keeps point 0's order, 2 changes the twa, 3 changes the sail, 4 changes the kind
    // (the last point, never counted).
    const std::vector<search::RoutePoint> route = {twa(0, 45), twa(10, 45), twa(20, 50), twa(30, 50, 2),
                                                   heading(40, 0)};
    struct Case {
        const char* name;
        std::span<const search::RoutePoint> points;
        bool autosail;
        double before;
        std::uint64_t orders, steps;
    };
    // The first point's order counts once its time is before the instant, and later points count
    // only if they change the order. The whole route gives points 0, 2 and 3; autosail drops point
    // 3, which differs only in its sail. The comparison is strict, so an instant of 20 leaves out
    // the point at 20, and one that is not a number counts none. Steps are the number of points
    // less one, whatever the instant.
    const Case cases[] = {
        {"no point", {}, false, kInf, 0, 0},
        {"one point", std::span(route).first(1), false, kInf, 0, 0},
        {"two points", std::span(route).first(2), false, kInf, 1, 1},
        {"whole route", route, false, kInf, 3, 4},
        {"whole route, autosail", route, true, kInf, 2, 4},
        {"at the first point's time", route, false, 0, 0, 4},
        {"just after the start", route, false, 1, 1, 4},
        {"a point at the instant is not before it", route, false, 20, 1, 4},
        {"just after it", route, false, 20.5, 2, 4},
        {"not a number", route, false, kNaN, 0, 4},
    };
    for (const Case& c : cases) {
        const OrdersBefore got = count_orders_before(c.points, c.autosail, c.before);
        EXPECT_EQ(got.orders, c.orders) << c.name;
        EXPECT_EQ(got.steps, c.steps) << c.name;
    }
}

TEST(CountOrdersInside, Table) {
    constexpr std::uint8_t kSail = search::kManeuverBitSailChange;
    // A sail change at the start, a twa change at 20, a sail change with a tack at 30 (an order
    // without autosail), and the last point's changes, which never count.
    const std::vector<search::RoutePoint> route = {twa(0, 45, 1, kSail), twa(10, 45, 1), twa(20, 50, 1),
                                                   twa(30, 50, 2, kSail | search::kManeuverBitTack),
                                                   heading(40, 0, 3, kSail)};
    struct Case {
        const char* name;
        std::vector<search::NightWindow> windows;
        std::span<const search::RoutePoint> points;
        bool autosail;
        std::uint64_t orders, sail_changes;
    };
    // Orders come from comparing each point with the one before, so the first has none to count;
    // sail changes come from the maneuver bit, which the first point can carry. That is why
    // autosail lowers the orders from 2 to 1 and leaves the sail changes at 2. Both ends of a
    // window are outside it, with a small margin at the start: half a microsecond past the start
    // does not count, two microseconds do.
    const Case cases[] = {
        {"no window", {}, route, false, 0, 0},
        {"one point", {{-100, 100}}, std::span(route).first(1), false, 0, 0},
        {"all inside", {{-100, 100}}, route, false, 2, 2},
        {"all inside, autosail", {{-100, 100}}, route, true, 1, 2},
        {"the first point's order never counts, its sail change does", {{-1, 5}}, route, false, 0, 1},
        {"at a window's start is outside", {{20, 100}}, route, false, 1, 1},
        {"half a microsecond inside the start is still outside", {{20 - 0.5e-6, 100}}, route, false, 1, 1},
        {"two microseconds inside the start is inside", {{20 - 2e-6, 100}}, route, false, 2, 1},
        {"at a window's end is outside", {{-100, 20}}, route, false, 0, 1},
        {"two windows", {{15, 25}, {25, 35}}, route, false, 2, 1},
        {"windows that overlap count a point once", {{15, 35}, {15, 35}}, route, false, 2, 1},
    };
    for (const Case& c : cases) {
        const OrdersInside got = count_orders_inside(c.windows, c.points, c.autosail);
        EXPECT_EQ(got.orders, c.orders) << c.name;
        EXPECT_EQ(got.sail_changes, c.sail_changes) << c.name;
    }
}

}  // namespace
}  // namespace mrv::plans
