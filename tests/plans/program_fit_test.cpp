/*
 * Checks how a route's points are merged into a short list of steering orders. The helpers build
 * routes with a point every ten minutes, and the tests compare the values left after merging. The
 * first group fixes the tolerance and pins the merging rules, the times and the cut at the end.
 * The second lets fit_program look for the smallest tolerance whose orders stay within a limit,
 * and checks what it returns when none does.
 */
#include "plans/program_fit.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "plan_times.hpp"
#include "search/search_node.hpp"

namespace mrv::plans {
namespace {

using fixture::kT0;

// Time is given in minutes after kT0. twa_point(10, 45), for example, has twa 45 and heading 110,
// so comparing headings by mistake would split every group.
search::RoutePoint point(double minutes, search::OrderKind kind, double value, std::uint8_t sail = 1) {
    search::RoutePoint p;
    p.time = kT0 + minutes * 60;
    p.order_kind = kind;
    // The value not steered is made to differ at every point: it must never be compared.
    p.heading = kind == search::OrderKind::heading ? value : 100 + minutes;
    p.twa = kind == search::OrderKind::twa ? value : -50 - minutes;
    p.sail = sail;
    // The value follows the minute, 2 at minute 10 and 4 at minute 20, so a test can tell which
    // point an order took it from. The cast drops any part of a minute, as the remainder needs
    // whole numbers.
    p.maneuvers = std::uint8_t(int(minutes) % 8);
    return p;
}

search::RoutePoint hdg(double minutes, double value, std::uint8_t sail = 1) {
    return point(minutes, search::OrderKind::heading, value, sail);
}
search::RoutePoint twa_point(double minutes, double value, std::uint8_t sail = 1) {
    return point(minutes, search::OrderKind::twa, value, sail);
}

// The points of a route steering `values` one after another every 10 minutes, then a last point.
std::vector<search::RoutePoint> headings(std::vector<double> values) {
    std::vector<search::RoutePoint> out;
    for (std::size_t i = 0; i < values.size(); ++i) out.push_back(hdg(10.0 * double(i), values[i]));
    out.push_back(hdg(10.0 * double(values.size()), values.back()));
    return out;
}
std::vector<search::RoutePoint> twas(std::vector<double> values) {
    std::vector<search::RoutePoint> out;
    for (std::size_t i = 0; i < values.size(); ++i) out.push_back(twa_point(10.0 * double(i), values[i]));
    out.push_back(twa_point(10.0 * double(values.size()), values.back()));
    return out;
}

// Reads from each order the value its kind steers by, so that mixed routes compare as one list of
// numbers.
std::vector<double> steered(const std::vector<FittedOrder>& orders) {
    std::vector<double> out;
    for (const FittedOrder& o : orders) out.push_back(o.kind == search::OrderKind::heading ? o.heading : o.twa);
    return out;
}

// A day after the start, later than any point of these routes, so the end cuts nothing off.
constexpr double kFar = kT0 + 86400;

// A group may spread over twice the tolerance, and its order is the middle of its extremes,
// rounded. At tolerance 1.5, 200, 201 and 203 spread over 3 and give 201.5, so 202; adding 199
// would make the spread 4, so it starts an order of its own. Headings are measured round the
// circle: 358 to 2 is a spread of 4 with its middle at 0. Values of twa with different signs stay
// apart however wide the tolerance.
TEST(ProgramAtTolerance, MergesWithinTheTolerance) {
    struct Case {
        const char* name;
        std::vector<search::RoutePoint> points;
        double tolerance;
        bool autosail;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"spread 4 at tolerance 2", headings({200, 201, 203, 199}), 2, false, {201}},
        {"spread 4 at tolerance 1.5", headings({200, 201, 203, 199}), 1.5, false, {202, 199}},
        {"across north", headings({358, 2, 0, 359}), 2, false, {0}},
        {"across north the other way", headings({2, 358}), 2, false, {0}},
        {"359.6 rounds to 0, never 360", headings({359.6}), 0, false, {0}},
        {"a middle of 359.6 rounds to 0", headings({359.2, 0}), 1, false, {0}},
        {"tolerance 0 rounds alone", headings({10.4, 10.6}), 0, false, {10, 11}},
        {"twa within a tack", twas({40, 42, 44}), 2, false, {42}},
        {"twa +5 and -5 at 20", twas({5, -5}), 20, false, {5, -5}},
        {"twa -5 and +5 at 20", twas({-5, 5, -5}), 20, false, {-5, 5, -5}},
        {"twa 0 is a tack of its own", twas({0, 3}), 20, false, {0, 3}},
        {"a heading never merges with a twa", {hdg(0, 40), twa_point(10, 40), twa_point(20, 40)}, 20, false, {40, 40}},
        {"the group's spread, not the step's", headings({100, 103, 106, 109}), 2, false, {102, 108}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(steered(program_at_tolerance(c.points, c.tolerance, c.autosail, kFar)), c.values) << c.name;
    }
}

TEST(ProgramAtTolerance, SailsSplitUnlessAutosail) {
    const std::vector<search::RoutePoint> points = {hdg(0, 90, 1), hdg(10, 90, 2), hdg(20, 91, 2), hdg(30, 91, 2)};
    // The sail changes at the second point, so 90 stands alone. The next two, 90 and 91, share a
    // sail and merge to 90.5, rounded to 91.
    EXPECT_EQ(steered(program_at_tolerance(points, 5, false, kFar)), (std::vector<double>{90, 91}));
    const auto merged = program_at_tolerance(points, 5, true, kFar);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].heading, 91);  // 90 + (0 + 1) / 2 = 90.5, away from zero
    EXPECT_EQ(merged[0].sail, 1);
}

TEST(ProgramAtTolerance, OrdersKeepTheirFirstPoint) {
    // Points off the minute: the first order keeps the start's time, the others move to the
    // next whole minute; a merged order keeps its first point's time, maneuvers, sail and
    // other value.
    std::vector<search::RoutePoint> points = {hdg(0.25, 200, 3), hdg(10.5, 30, 4), hdg(20.25, 31, 5), hdg(30, 31, 5)};
    points[1].maneuvers = 6;
    const auto orders = program_at_tolerance(points, 2, true, kFar);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0],
              (FittedOrder{kT0 + 15, points[0].twa, 200, points[0].maneuvers, 3, search::OrderKind::heading}));
    // Headings 30 and 31 merge to 30.5, so 31. Minute 10.5 moves to 11, and sail 4 stays although
    // the point merged into it has sail 5.
    EXPECT_EQ(orders[1], (FittedOrder{kT0 + 11 * 60, points[1].twa, 31, 6, 4, search::OrderKind::heading}));
}

// With tolerance 0 and values that all differ, every leg is an order, so the count shows which
// points were taken. A point is taken when its time is before the end, but the first is taken
// whatever the end, provided a second point exists.
TEST(ProgramAtTolerance, EndAndShortRoutes) {
    const auto route = headings({10, 20, 30, 40});  // points at 0, 10, 20, 30, 40 minutes
    struct Case {
        const char* name;
        std::vector<search::RoutePoint> points;
        double end;
        std::size_t count;
    };
    const Case cases[] = {
        {"no points", {}, kFar, 0},
        {"one point", {hdg(0, 10)}, kFar, 0},
        {"two points", {hdg(0, 10), hdg(10, 20)}, kFar, 1},
        {"the last point never starts an order", {hdg(0, 10), hdg(10, 20), hdg(20, 30)}, kFar, 2},
        {"end before the first leg ends", route, kT0 + 5 * 60, 1},
        {"end at the start", route, kT0, 1},
        {"end exactly on a point leaves it out", route, kT0 + 20 * 60, 2},
        {"end just past a point takes it", route, kT0 + 20 * 60 + 1, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(program_at_tolerance(c.points, 0, false, c.end).size(), c.count) << c.name;
}

// The limit leaves out the first order, so a limit of 1 allows two. For 200, 201, 203, 199, 90 the
// first four need tolerance 2 to become one order, and 90 remains as the second. Headings 100 to
// 130 spread over 30 and so need 15. With the largest 64-bit limit, adding one for the first order
// would wrap to 0, and that route must still fit.
TEST(FitProgram, TheNarrowestToleranceThatFits) {
    struct Case {
        const char* name;
        std::vector<double> values;
        std::uint64_t max_orders;
        double tolerance;
        std::vector<double> orders;
    };
    const Case cases[] = {
        {"fits at once", {10, 20}, 1, 0, {10, 20}},
        {"one order besides the first", {200, 201, 203, 199, 90}, 1, 2, {201, 90}},
        {"no order besides the first", {200, 201, 203, 199}, 0, 2, {201}},
        {"wide swings", {100, 110, 120, 130}, 0, 15, {115}},
        {"unbounded", {0, 90, 180, 270}, UINT64_MAX, 0, {0, 90, 180, 270}},
    };
    for (const Case& c : cases) {
        const auto points = headings(c.values);
        const FittedProgram p = fit_program(points, kT0, false, 24, c.max_orders);
        EXPECT_TRUE(p.fits) << c.name;
        EXPECT_EQ(p.tolerance, c.tolerance) << c.name;
        EXPECT_EQ(steered(p.orders), c.orders) << c.name;
        // The end is the start plus the hours asked for, not the time of the route's last point.
        EXPECT_EQ(p.end, kT0 + 24 * 3600) << c.name;
        EXPECT_EQ(p.max_orders, c.max_orders) << c.name;
    }
}

TEST(FitProgram, TooManyOrdersEvenAtTheWidest) {
    // Tacks every 10 minutes never merge.
    const auto points = twas({50, -50, 50, -50, 50, -50});
    // The six legs stay six orders at any tolerance. A limit of 2 keeps three, and the program's
    // end moves from 24 hours to the fourth order's time.
    const FittedProgram p = fit_program(points, kT0, false, 24, 2);
    EXPECT_FALSE(p.fits);
    EXPECT_EQ(p.tolerance, 20);
    EXPECT_EQ(steered(p.orders), (std::vector<double>{50, -50, 50}));
    EXPECT_EQ(p.end, kT0 + 30 * 60);  // the fourth order, the first left out
}

TEST(FitProgram, HoursShorterThanTheFirstLeg) {
    const auto points = headings({10, 20, 30});
    // A tenth of an hour is 360 seconds, before the second point at ten minutes, so one order is
    // left and a limit of 0 is enough.
    const FittedProgram p = fit_program(points, kT0, false, 0.1, 0);
    EXPECT_TRUE(p.fits);
    EXPECT_EQ(p.orders.size(), 1u);
    EXPECT_EQ(p.end, kT0 + 360);
}

TEST(FitProgram, OnePointGivesNoOrders) {
    const FittedProgram p = fit_program(std::vector<search::RoutePoint>{hdg(0, 10)}, kT0, false, 3, 5);
    EXPECT_TRUE(p.orders.empty());
    // An empty program counts as fitting, at the first tolerance tried.
    EXPECT_TRUE(p.fits);
    EXPECT_EQ(p.tolerance, 0);
}

}  // namespace
}  // namespace mrv::plans
