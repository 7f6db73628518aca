#pragma once
// GET /api/boats/{id}/polar: one boat's polar at one wind speed, sampled at every whole degree
// with the envelope, where the autosail keeps or flags each sail, the top speed and best VMGs.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/boats/boat_params.hpp"
#include "api/boats/json_out.hpp"
#include "boat/best_vmg.hpp"
#include "boat/rules.hpp"
#include "boat/sail.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

// The keys the answer reads: tws, options, sail, clamp.
const json::Record<BoatQuery>& polar_query_record();

http::ApiResult<std::string> get_boat_polar(const boat::Rules& rules, std::string_view id, std::string_view query);

// Writes the keys `top` and `bestVmg` into the object begun.
void best_vmg_json(JsonOut& out, const boat::BestVmg& best);

// [[first, last], ...]: one range per run of true flags, in step order.
void ranges_json(JsonOut& out, std::span<const bool> flags);

// The ranges of the current sail's keep flags, or null without a current sail.
void active_ranges(JsonOut& out, std::optional<boat::Sail> sail, std::span<const bool> keep);

}  // namespace mrv::api
