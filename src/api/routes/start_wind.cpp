/*
 * Turns a request's time, wind step and cycle into a start instant and a chosen run, stopping at
 * the first failure and returning it as the refusal.
 */
#include "api/routes/start_wind.hpp"

#include <utility>

#include "api/request_params.hpp"
#include "api/time_text.hpp"
#include "api/weather/run_for_request.hpp"
#include "api/weather/state_lookup.hpp"

namespace mrv::api {

http::ApiResult<StartWind> start_wind(feed::FeedState& feed, OthersStore& others, const fetch::Model& model,
                                      std::optional<std::string_view> time, std::optional<std::uint32_t> wind_step,
                                      std::optional<std::string_view> cycle, double hours) {
    // The feed's clock supplies the present, so an absent time follows that clock.
    auto at = parse_time_param(time, feed.clock.now());
    if (!at) return http::refuse(at);
    const double start = seconds_of(*at);
    auto step = parse_wind_step(wind_step, "windStep");
    if (!step) return http::refuse(step);
    // The span is in seconds: 6 hours ask for a run covering start to start + 21600.
    auto chosen = run_for_request(run_lookup(feed, others), model, cycle, start, start + hours * 3600, *step);
    if (!chosen) return http::refuse(chosen);
    return StartWind{start, std::move(*chosen)};
}

}  // namespace mrv::api
