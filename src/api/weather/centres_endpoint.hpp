#pragma once
// GET /api/pressure/centres: the highs and lows of a run at one lead, tagged so that a client
// holding the answer gets 304 before any work is done.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/field_store.hpp"
#include "api/others_store.hpp"
#include "feed/feed_state.hpp"
#include "fields/pressure_centre.hpp"
#include "http/api_error.hpp"
#include "http/http.hpp"

namespace mrv::api {

struct CentresQuery {
    std::optional<std::string> model;
    std::optional<std::string> cycle;
    std::uint32_t lead = 0;
};

nlohmann::ordered_json pressure_centre_json(const fields::PressureCentre& centre);

// Blocks: the run lookup may read the archive, and the centres are found on the caller's thread.
http::ApiResult<http::Response> get_centres(feed::FeedState& feed, OthersStore& others, FieldStore& fields,
                                            std::int64_t start, const http::Headers& headers,
                                            const CentresQuery& query);

}  // namespace mrv::api
