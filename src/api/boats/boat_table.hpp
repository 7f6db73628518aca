#pragma once
// GET /api/boats/{id}/table: a boat's speed and best sail over a grid of true wind angles by
// true wind speeds, bounded in cells before any is computed.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "api/boats/boat_params.hpp"
#include "boat/rules.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

// The keys the answer reads: twaStep, twsStep, twsMax, options, clamp.
const json::Record<BoatQuery>& table_query_record();
inline constexpr std::size_t kMaxTableCells = 20000;

// k × step (f32) for k = 0, 1, ... while at most `last`.
std::vector<float> table_axis(float step, float last);

http::ApiResult<std::string> get_boat_table(const boat::Rules& rules, std::string_view id, std::string_view query);

}  // namespace mrv::api
