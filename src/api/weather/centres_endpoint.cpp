/*
 * Answers a request for a run's highs and lows by narrowing it step by step: the run, the lead's
 * index in it, the entity tag, and last the centres. Each step returns its own error, so the later
 * ones can dereference what the earlier ones found. The tag needs only the run and the lead, which
 * is why it can be compared before the field is read.
 */
#include "api/weather/centres_endpoint.hpp"

#include <cmath>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "api/request_params.hpp"
#include "api/weather/field_context.hpp"
#include "api/weather/grid_tag.hpp"
#include "api/weather/run_lead.hpp"
#include "api/weather/state_lookup.hpp"
#include "fields/pressure_centres.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

// JSON has no NaN or infinity, so such a value becomes null.
Json centre_number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

}  // namespace

Json pressure_centre_json(const fields::PressureCentre& centre) {
    Json out = Json::object();
    // Made into a one-letter string, since the JSON library would write a bare char as a number.
    out["kind"] = std::string(1, centre.kind);
    out["lat"] = centre_number(centre.lat);
    out["lon"] = centre_number(centre.lon);
    out["hpa"] = centre_number(centre.hpa);
    out["persistence"] = centre_number(centre.persistence);
    return out;
}

http::ApiResult<http::Response> get_centres(feed::FeedState& feed, OthersStore& others, FieldStore& fields,
                                            std::int64_t start, const http::Headers& headers,
                                            const CentresQuery& query) {
    auto found = resolve_model_run(run_lookup(feed, others), view(query.model), view(query.cycle));
    if (!found) return std::unexpected(std::move(found.error()));
    const wind::SharedRun run = std::move(*found);
    const auto lead_index = requested_lead(*run, query.lead);
    if (!lead_index) return std::unexpected(std::move(lead_index.error()));

    // Built from the run that was found, not from the query's texts, so a request without a cycle
    // gets a new tag as soon as another run is chosen for it.
    auto tag = make_etag(fmt::format("{}-{}-{:%Y%m%d%H}-{}-centres", start, run->model, run->cycle, query.lead));
    if (!tag) return std::unexpected(std::move(tag.error()));
    if (etag_matches(headers, *tag)) return not_modified(*tag);

    auto centres = fields::pressure_centres(field_context(feed, fields), *run, *lead_index);
    if (!centres) return http::internal_failure(centres.error());
    if (!*centres) return std::unexpected(http::not_found("this run has no mean sea level pressure"));

    Json list = Json::array();
    // The stars open the result, the optional tested above, and then the holder of the list.
    for (const fields::PressureCentre& centre : ***centres) list.push_back(pressure_centre_json(centre));
    Json out = Json::object();
    out["model"] = run->model;
    out["cycle"] = rfc3339(run->cycle);
    out["leadHours"] = query.lead;
    out["centres"] = std::move(list);
    http::Response response = http::json_answer(out);
    cache_headers(response, *tag);
    return response;
}

}  // namespace mrv::api
