#pragma once
// GET /api/wind: the wind, the sea-level pressure and the display fields at one point and time,
// from one stored run or read the way the game reads its blend, with the run that answered.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/field_store.hpp"
#include "api/others_store.hpp"
#include "feed/feed_state.hpp"
#include "http/api_error.hpp"
#include "wind/run_blend.hpp"

namespace mrv::api {

struct WindQuery {
    double lat = 0;
    double lon = 0;
    std::optional<std::string> time;
    std::optional<std::string> cycle;
    std::optional<std::string> model;
    std::optional<std::string> wind;
    std::optional<std::uint64_t> step;
};

// The runs in force of a blend at `t` (seconds since 1970, whole seconds); none without a blend.
struct BlendAt {
    const wind::RunBlend* blend = nullptr;
    wind::RunsInForce in_force;
};
std::optional<BlendAt> blend_runs_at(const wind::RunBlend* blend, double t);

// {"from", "to", "share"} while an older run is blended out with a weight above 0; none otherwise.
std::optional<nlohmann::ordered_json> blend_json(const std::optional<BlendAt>& at);

// Blocks: the run lookup may read the archive, and the readout decodes display fields.
http::ApiResult<nlohmann::ordered_json> get_wind(feed::FeedState& feed, OthersStore& others, FieldStore& fields,
                                                 const WindQuery& query);

}  // namespace mrv::api
