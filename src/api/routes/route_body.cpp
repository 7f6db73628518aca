/*
 * Describes in tables how the JSON objects of a route request map onto structs: which keys are
 * required, which may be left out and which reader takes each value. The tables nest: the body's
 * uses those for positions, via points, settings and the night rule, and the night rule's uses the
 * one for windows. Each is a function-local static, built once on the first call, even with
 * several threads calling, and the reference returned stays valid until the program ends. Unlisted
 * keys are refused, but ranges such as latitude limits are not set here.
 */
#include "api/routes/route_body.hpp"

namespace mrv::api {

using json::boolean;
using json::integer;
using json::number;
using json::text;

const json::Record<Position>& position_record() {
    // Both coordinates are required, so the zeros in Position never stand in for a missing key.
    static const auto record = json::Record<Position>("Position", json::UnknownKeys::refuse)
                                   .required("lat", &Position::lat, number())
                                   .required("lon", &Position::lon, number());
    return record;
}

namespace {

const json::Record<Via>& via_record() {
    // An absent "passed" reads as false, while an absent "gate" stays empty and so differs from
    // gate 0. The 2 given to array_min equals the number of required keys, which come first.
    static const auto record = json::Record<Via>("Via", json::UnknownKeys::refuse)
                                   .required("lat", &Via::lat, number())
                                   .required("lon", &Via::lon, number())
                                   .optional("gate", &Via::gate, integer<std::uint32_t>())
                                   .defaulted("passed", &Via::passed, boolean(), false)
                                   .array_min(2);
    return record;
}

const json::Record<WindowBody>& window_body_record() {
    // The times become Instants here, unlike the body's "time", which stays text. Nothing in this
    // table compares the two, so a window whose end comes before its start isn't refused at this
    // point.
    static const auto record = json::Record<WindowBody>("WindowBody", json::UnknownKeys::refuse)
                                   .required("from", &WindowBody::from, json::date_time())
                                   .required("to", &WindowBody::to, json::date_time());
    return record;
}

}  // namespace

const json::Record<SettingsBody>& settings_body_record() {
    using S = SettingsBody;
    // Every setting is optional and stays empty when left out, so a missing key can be told from
    // one sent as 0 or false. In "steps", [[6, 10], [null, 30]] means 10-minute steps until hour
    // 6, then 30-minute steps with no end; null is accepted for the end but not for the step.
    static const auto record =
        json::Record<S>("SettingsBody", json::UnknownKeys::refuse)
            .optional("steps", &S::steps, json::list_of(json::pair_of(json::nullable(number()), number())))
            .optional("sectors", &S::sectors, integer<std::uint64_t>())
            .optional("maxSectors", &S::max_sectors, integer<std::uint64_t>())
            .optional("labels", &S::labels, integer<std::uint64_t>())
            .optional("tackKey", &S::tack_key, boolean())
            .optional("fan", &S::fan, number())
            .optional("boxMargin", &S::box_margin, number())
            .optional("latMin", &S::lat_min, number())
            .optional("latMax", &S::lat_max, number())
            .optional("refine", &S::refine, number())
            .optional("substep", &S::substep, number())
            .optional("orderCost", &S::order_cost, number())
            .optional("wholeDegrees", &S::whole_degrees, boolean())
            .optional("course", &S::course, boolean())
            .optional("markStep", &S::mark_step, number())
            .optional("midpoint", &S::midpoint, boolean())
            .optional("windStep", &S::wind_step, integer<std::uint32_t>());
    return record;
}

// `windows` absent is an empty list: the page always sends it, and refusing its absence
// protects nothing.
const json::Record<NightBody>& night_body_record() {
    // "orders" and "compare" stay empty when absent, so no limit given differs from a limit of 0.
    // The count is read into eight bits, which hold 255 at most.
    static const auto record = json::Record<NightBody>("NightBody", json::UnknownKeys::refuse)
                                   .defaulted("windows", &NightBody::windows, json::list_of(window_body_record()), {})
                                   .optional("orders", &NightBody::orders, integer<std::uint8_t>())
                                   .optional("compare", &NightBody::compare, boolean())
                                   .array_min(1);
    return record;
}

const json::Record<RouteBody>& route_body_record() {
    using R = RouteBody;
    // Three keys are required: "boat", "from" and "to". The 7 given to array_min is the place of
    // "to", the last of them, so look at it again when adding a key before "to" or moving one.
    // "options" defaults to empty text because request_boat parses it in any case, whereas "sail"
    // and "tack" may be absent, which there means the same as "auto". Keys such as "time", "cycle"
    // and "isochrones" are taken as plain text, so a wrong word in them passes this table.
    static const auto record = json::Record<R>("RouteBody", json::UnknownKeys::refuse)
                                   .required("boat", &R::boat, text())
                                   .defaulted("options", &R::options, text(), std::string())
                                   .optional("sail", &R::sail, text())
                                   .optional("tack", &R::tack, text())
                                   .optional("stamina", &R::stamina, number())
                                   .required("from", &R::from, position_record())
                                   .required("to", &R::to, position_record())
                                   .optional("radius", &R::radius, number())
                                   .optional("viaRadius", &R::via_radius, number())
                                   .optional("time", &R::time, text())
                                   .optional("days", &R::days, number())
                                   .optional("model", &R::model, text())
                                   .optional("cycle", &R::cycle, text())
                                   .optional("clamp", &R::clamp, boolean())
                                   .optional("gybeRule", &R::gybe_rule, text())
                                   .optional("simple", &R::simple, boolean())
                                   .optional("noStamina", &R::no_stamina, boolean())
                                   .optional("via", &R::via, json::list_of(via_record()))
                                   .optional("race", &R::race, text())
                                   .optional("isochrones", &R::isochrones, text())
                                   .optional("noLand", &R::no_land, boolean())
                                   .optional("settings", &R::settings, settings_body_record())
                                   .optional("night", &R::night, night_body_record())
                                   .optional("destAfter", &R::dest_after, integer<std::uint64_t>())
                                   .optional("live", &R::live, text())
                                   .array_min(7);
    return record;
}

}  // namespace mrv::api
