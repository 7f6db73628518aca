#pragma once
// What every boats endpoint reads the same way: the boat of the path id and the query's
// numbers, sail, clamp flag and options, each refused with the one message its check gives.
#include <optional>
#include <string>
#include <string_view>

#include "base/json_reader.hpp"
#include "boat/boat.hpp"
#include "boat/options.hpp"
#include "boat/rules.hpp"
#include "boat/sail.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

// The texts of a boats query, each none when not given; each endpoint's record reads the keys it
// takes.
struct BoatQuery {
    std::optional<std::string> tws;
    std::optional<std::string> twa;
    std::optional<std::string> options;
    std::optional<std::string> sail;
    std::optional<std::string> stamina;
    std::optional<std::string> clamp;
    std::optional<std::string> twa_step;
    std::optional<std::string> tws_step;
    std::optional<std::string> tws_max;
};

// The query text (after "?") read by an endpoint's record: keys exact, keys the record lacks
// ignored, one of its keys given twice refused with 400 "Failed to deserialize query string:
// duplicate field `key`".
http::ApiResult<BoatQuery> read_boat_query(std::string_view query, const json::Record<BoatQuery>& record);

// The boat whose id is exactly the path id, or 404 naming the id in quoted form.
http::ApiResult<boat::BoatPtr> boat_for_id(const boat::Rules& rules, std::string_view id);

// An optional number: none when absent or blank after trimming; a decimal read to the nearest
// float; "bad {name} {text}: a number" for anything else, infinities and NaN included.
http::ApiResult<std::optional<float>> parse_number_param(std::string_view name, std::optional<std::string_view> text);

// Required, 0 or more, no upper bound.
http::ApiResult<float> parse_tws_param(std::optional<std::string_view> text);

// 100 when absent or blank; 0 to 100.
http::ApiResult<float> parse_stamina_param(std::optional<std::string_view> text);

// None (the automatic choice) for nothing, "auto" or "best"; else a sail the options allow.
http::ApiResult<std::optional<boat::Sail>> parse_sail_param(std::optional<std::string_view> text,
                                                            boat::Options options);

// True when absent or blank; 1, on, true or 0, off, false in any ASCII case.
http::ApiResult<bool> parse_clamp_param(std::optional<std::string_view> text);

// The options' own reader; absent is the empty set.
http::ApiResult<boat::Options> parse_options_param(std::optional<std::string_view> text);

}  // namespace mrv::api
