#pragma once
// The night rule of a route request: the windows in which the route may give few orders.
#include "api/routes/route_body.hpp"
#include "http/api_error.hpp"
#include "search/search_start.hpp"

namespace mrv::api {

inline constexpr std::size_t kMaxNightWindows = 64;

// The windows that overlap the route's span (start and end in seconds since 1970), in the
// order given, with the order limit; 400 for a window that is not sound.
http::ApiResult<search::NightRule> night_rule(const NightBody& night, double start, double end);

}  // namespace mrv::api
