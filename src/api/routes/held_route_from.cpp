/*
 * Turns a held route into what is left of it from an instant, handing back the whole route, a cut
 * one or a 400.
 */
#include "api/routes/held_route_from.hpp"

#include <fmt/format.h>

#include "api/time_text.hpp"

namespace mrv::api {

plans::KeptRoute kept_route(const HeldRoute& route) {
    return plans::KeptRoute{route.route.points, route.route.start_time, route.start, route.route.reason};
}

http::ApiError nothing_left_to_sail(double asked, double last) {
    return http::bad_request(fmt::format("nothing is left of the route to sail from {}: its last point is at {}",
                                         time_text(asked), time_text(last)));
}

http::ApiResult<plans::KeptRoute> held_route_from(const HeldRoute& route, std::optional<double> from) {
    plans::KeptRoute whole = kept_route(route);
    const auto& points = whole.points;
    // This test comes before the late one, so a short route is returned whole whatever instant is
    // asked.
    if (!from || *from <= whole.start_time + 1 || points.size() < 2) return whole;
    const double last = points.back().time;
    // Taken from its start, the route would hand back orders already in the past.
    if (!(*from < last - 60)) return std::unexpected(nothing_left_to_sail(*from, last));
    auto rest = plans::route_from(whole, whole.start, *from);
    if (!rest) return std::unexpected(http::bad_request(rest.error().chain()));
    return std::move(*rest);
}

}  // namespace mrv::api
