#pragma once
// The start instant and the wind of a request that sails from a boat's position (a sail run, a
// projection): its time, its wind step and the run that covers its hours.
#include <cstdint>
#include <optional>
#include <string_view>

#include "api/others_store.hpp"
#include "api/weather/chosen_wind.hpp"
#include "feed/feed_state.hpp"
#include "fetch/model.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

struct StartWind {
    double start = 0;  // seconds since 1970
    ChosenWind chosen;
};

// The time (now when absent), then the wind step (key "windStep"), then the run of the model
// (or the cycle asked) that covers `hours` from the start, in that order; each failure is the answer.
http::ApiResult<StartWind> start_wind(feed::FeedState& feed, OthersStore& others, const fetch::Model& model,
                                      std::optional<std::string_view> time, std::optional<std::uint32_t> wind_step,
                                      std::optional<std::string_view> cycle, double hours);

}  // namespace mrv::api
