#pragma once
// The texts that name a request's forecast: its model, its times, its wind choice and its
// wind step, read the one way every endpoint reads them. A refused text is quoted back in the
// message as a quoted literal, so an empty or blank value stays visible.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/time_forms.hpp"
#include "fetch/model.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

// Which wind a readout samples: the game's blend of the GFS runs, or one run alone.
enum class WindChoice : std::uint8_t { game = 0, newest = 1 };

// A body's or query's optional text as the readers below take it.
inline std::optional<std::string_view> view(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

// The model a request names: GFS when absent, empty or blank; ids without regard to ASCII case.
http::ApiResult<const fetch::Model*> model_param(std::optional<std::string_view> text);

// An instant: `now` when absent, empty or exactly "now"; an RFC 3339 date-time with its offset;
// a cycle text.
http::ApiResult<Instant> parse_time_param(std::optional<std::string_view> text, Instant now);

// The instants of a list of texts, in order; the first refused text ends the reading.
http::ApiResult<std::vector<Instant>> parse_point_times(std::span<const std::string> texts, Instant now);

// "game" or "newest", exactly; `absent` when the request has no such key.
http::ApiResult<WindChoice> parse_wind_param(std::optional<std::string_view> text,
                                             WindChoice absent = WindChoice::game);

// The wind step in hours: 3 when absent, 1 or 3 as given. `key` is the key as the request
// spells it, for the message.
http::ApiResult<std::uint32_t> parse_wind_step(std::optional<std::uint64_t> value, std::string_view key);

}  // namespace mrv::api
