/*
 * Maps the JSON keys of a sail request to the fields of SailBody and its nested PointBody and
 * OffsetBody. Each record is a function-local static, built once on the first call, safely across
 * threads, and the returned reference stays valid afterwards. The sail record takes in the other
 * two, so asking for it builds them first. Keys that are not listed are refused, which means a new
 * field needs its line here before a client can send it.
 */
#include "api/routes/sail_body.hpp"

namespace mrv::api {

using json::boolean;
using json::integer;
using json::number;
using json::text;

const json::Record<PointBody>& point_body_record() {
    using P = PointBody;
    static const auto record = json::Record<P>("PointBody", json::UnknownKeys::refuse)
                                   .optional("time", &P::time, text())
                                   .optional("twa", &P::twa, number())
                                   .optional("heading", &P::heading, number())
                                   .optional("sail", &P::sail, text())
                                   .array_min(0);
    return record;
}

const json::Record<OffsetBody>& offset_body_record() {
    using O = OffsetBody;
    // A missing tws or twd becomes 0, so an offset may shift the speed or the direction alone.
    // fadeHours stays optional because leaving it out differs from sending 0.
    static const auto record = json::Record<O>("OffsetBody", json::UnknownKeys::refuse)
                                   .defaulted("tws", &O::tws, number(), 0.0)
                                   .defaulted("twd", &O::twd, number(), 0.0)
                                   .optional("fadeHours", &O::fade_hours, number())
                                   .array_min(0);
    return record;
}

const json::Record<SailBody>& sail_body_record() {
    using S = SailBody;
    // Missing points become an empty list, so later code cannot tell the two apart; post_sail
    // takes either to mean the held route's own orders.
    static const auto record =
        json::Record<S>("SailBody", json::UnknownKeys::refuse)
            .optional("route", &S::route, text())
            .optional("boat", &S::boat, text())
            .optional("options", &S::options, text())
            .optional("sail", &S::sail, text())
            .optional("tack", &S::tack, text())
            .optional("stamina", &S::stamina, number())
            .optional("noStamina", &S::no_stamina, boolean())
            .optional("from", &S::from, position_record())
            .optional("time", &S::time, text())
            .defaulted("points", &S::points, json::list_of(point_body_record()), std::vector<PointBody>{})
            .optional("hours", &S::hours, number())
            .optional("every", &S::every, number())
            .optional("model", &S::model, text())
            .optional("cycle", &S::cycle, text())
            .optional("windStep", &S::wind_step, integer<std::uint32_t>())
            .optional("offset", &S::offset, offset_body_record())
            .optional("noLand", &S::no_land, boolean())
            .array_min(0);
    return record;
}

std::expected<SailBody, http::Refusal> read_sail_body(const http::Request& request) {
    return http::read_body(request, sail_body_record());
}

}  // namespace mrv::api
