#pragma once
// POST /api/projections: where the boat gets to holding the heading towards a point, holding
// the wind angle it has on that heading, or following the great circle to it; each track cut
// at its point nearest the target unless asked not to. It blocks: run it on the pool.
#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "api/others_store.hpp"
#include "api/routes/projections_body.hpp"
#include "boat/rules.hpp"
#include "feed/feed_state.hpp"
#include "http/api_error.hpp"
#include "plans/projection.hpp"
#include "plans/projection_nearest.hpp"

namespace mrv::api {

struct ProjectionLine {
    std::string kind;  // "heading", "twa" or "greatCircle"
    plans::Projection track;
    plans::NearestPoint nearest;
};

// The line's object: kind, end, hours, distance, off, nearest, its path one point per ten
// minutes from `start`, and its hourly marks.
nlohmann::ordered_json projection_line_json(const ProjectionLine& line, double start);

http::ApiResult<nlohmann::ordered_json> post_projections(feed::FeedState& feed, const boat::Rules& rules,
                                                         OthersStore& others, const ProjectionsBody& body);

}  // namespace mrv::api
