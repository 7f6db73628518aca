/*
 * Describes the projections body to the JSON reader and reads a request through it. Only the form
 * is checked here: unknown keys, missing required keys and wrong types are refused, while
 * `post_projections` checks the values.
 */
#include "api/routes/projections_body.hpp"

namespace mrv::api {

const json::Record<ProjectionsBody>& projections_body_record() {
    using P = ProjectionsBody;
    // Built once, on the first call. A missing `options` becomes an empty string, but the optional
    // keys stay empty so that the endpoint can choose: 24 for `hours`, true for `clip`, false for
    // `noLand` and `noStamina`. A new key must be entered here as well as in the struct, or it is
    // refused as unknown.
    static const auto record = json::Record<P>("ProjectionsBody", json::UnknownKeys::refuse)
                                   .required("boat", &P::boat, json::text())
                                   .defaulted("options", &P::options, json::text(), std::string())
                                   .optional("sail", &P::sail, json::text())
                                   .optional("tack", &P::tack, json::text())
                                   .optional("stamina", &P::stamina, json::number())
                                   .optional("noStamina", &P::no_stamina, json::boolean())
                                   .required("from", &P::from, position_record())
                                   .required("to", &P::to, position_record())
                                   .optional("time", &P::time, json::text())
                                   .optional("hours", &P::hours, json::number())
                                   .optional("model", &P::model, json::text())
                                   .optional("cycle", &P::cycle, json::text())
                                   .optional("windStep", &P::wind_step, json::integer<std::uint32_t>())
                                   .optional("noLand", &P::no_land, json::boolean())
                                   .optional("clip", &P::clip, json::boolean())
                                   .array_min(8);
    return record;
}

std::expected<ProjectionsBody, http::Refusal> read_projections_body(const http::Request& request) {
    return http::read_body(request, projections_body_record());
}

}  // namespace mrv::api
