#pragma once
// A route's first hours as the game's programme: at most a given number of timed orders,
// route points whose steering differs by little merged into one order.
#include <cstdint>
#include <span>
#include <vector>

#include "search/route_point.hpp"

namespace mrv::plans {

struct FittedOrder {
    double time = 0;  // seconds since 1970: the route's start for the first, whole minutes after
    double twa = 0;
    double heading = 0;
    std::uint8_t maneuver = 0;  // the maneuver bits of the route point the order starts at
    std::uint8_t sail = 0;
    search::OrderKind kind = search::OrderKind::twa;  // steers by `heading` or by `twa`; the other is the point's

    friend bool operator==(const FittedOrder&, const FittedOrder&) = default;
};
static_assert(sizeof(FittedOrder) == 32);

struct FittedProgram {
    std::vector<FittedOrder> orders;
    double tolerance = 0;  // degrees
    double end = 0;  // the time the programme covers until
    std::uint64_t max_orders = 0;  // as asked
    bool fits = false;  // every order up to `end` fits
};

// The widening tolerances the fitting tries in turn, in degrees.
inline constexpr double kFitTolerances[] = {0, 0.5, 1, 1.5, 2, 2.5, 3, 4, 5, 7.5, 10, 15, 20};

// The orders of the points before `end`, those whose steering stays within `tolerance` of a
// middle value merged into one order at that value, rounded to a whole degree. Orders of
// another kind, another tack or (without autosail) another sail never merge. None for fewer
// than two points; the last point never starts an order.
std::vector<FittedOrder> program_at_tolerance(std::span<const search::RoutePoint> points, double tolerance,
                                              bool autosail, double end);

// The programme of the route's first `hours`: the first order at the start plus at most
// `max_orders` more, at the narrowest tolerance that gets there. When even the widest does
// not, the first orders at the widest, `end` at the first order left out and `fits` false.
FittedProgram fit_program(std::span<const search::RoutePoint> points, double start_time, bool autosail, double hours,
                          std::uint64_t max_orders);

}  // namespace mrv::plans
