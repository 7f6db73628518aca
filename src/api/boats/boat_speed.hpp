#pragma once
// GET /api/boats/{id}/speed: everything the boat model says of one boat at one wind speed and,
// when asked, one angle: the speed and sail there, the autosail's view, the top speed and best
// VMGs, the maneuver penalties at that wind and stamina, and the stamina factors.
#include <string>
#include <string_view>

#include "api/boats/boat_params.hpp"
#include "api/boats/json_out.hpp"
#include "boat/rules.hpp"
#include "boat/speed_model.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

// The keys the answer reads: twa, tws, options, sail, stamina, clamp.
const json::Record<BoatQuery>& speed_query_record();

http::ApiResult<std::string> get_boat_speed(const boat::Rules& rules, std::string_view id, std::string_view query);

// One key per allowed sail in id order, the sail's key with its speed (r3).
void sail_speeds_json(JsonOut& out, const boat::SailSpeeds& speeds);

}  // namespace mrv::api
