/*
 * Turns a parsed route body into a CheckedRoute, returning the first refusal it meets, so a caller
 * gets either a complete result or one error. check_route drives the work: it fills the result
 * field by field and hands single values to the small helpers above it. Later steps rest on
 * earlier ones: the marks take the checked radii and waypoint count, and the night rule needs the
 * start and end computed just before it. check_live_name stands apart, and check_route never calls
 * it. Moving a check changes which error is reported when a body has several faults.
 */
#include "api/routes/route_request.hpp"

#include <cmath>

#include <fmt/format.h>

#include "api/request_params.hpp"
#include "api/routes/night_rule.hpp"
#include "api/routes/settings_request.hpp"
#include "api/time_text.hpp"
#include "base/text_forms.hpp"
#include "base/unicode_trim.hpp"
#include "search/boat_setup.hpp"
#include "search/gybe_rule.hpp"

namespace mrv::api {
namespace {

// Plain ASCII ranges, so the locale plays no part and a byte of a multi-byte UTF-8 character never
// matches.
bool is_live_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Tests from, to and then the waypoints in their order; the first bad one gives the answer.
std::optional<http::ApiError> check_positions(const RouteBody& body) {
    if (auto bad = bad_position("from", body.from.lat, body.from.lon)) return bad;
    if (auto bad = bad_position("to", body.to.lat, body.to.lon)) return bad;
    if (body.via) {
        for (const Via& v : *body.via) {
            if (auto bad = bad_position("via", v.lat, v.lon)) return bad;
        }
    }
    return std::nullopt;
}

// The limits are inclusive: 0.01 and 500 pass. NaN fails both comparisons and so reaches the
// refusal.
std::optional<http::ApiError> check_radius(std::string_view key, double value) {
    if (value >= 0.01 && value <= 500) return std::nullopt;
    return http::bad_request(fmt::format("bad {} {}: 0.01 to 500 NM", key, plain_number(value)));
}

// A missing rule means end_angle. The text is trimmed before parsing, but the refusal quotes it as
// it was sent.
http::ApiResult<search::GybeRule> gybe_rule_of(const std::optional<std::string>& text) {
    if (!text) return search::GybeRule::end_angle;
    if (auto rule = search::parse_gybe_rule(trim_unicode(*text))) return *rule;
    return std::unexpected(http::bad_request(fmt::format("bad gybeRule {}: endAngle or turn", *text)));
}

// Unlike the gybe rule, this text is matched exactly, so surrounding blanks or capitals are
// refused. A missing value means hourly.
http::ApiResult<IsochroneChoice> isochrone_choice(const std::optional<std::string>& text) {
    if (!text || *text == "hourly") return IsochroneChoice::hourly;
    if (*text == "all") return IsochroneChoice::all;
    if (*text == "none") return IsochroneChoice::none;
    return std::unexpected(http::bad_request(fmt::format("bad isochrones {}: hourly, all or none", *text)));
}

// Packs the body's switches into the word that BoatFlags::from_request reads later. Clamp is on
// unless the body says false. Simple switches stamina off whatever noStamina says, so a body with
// none of these keys gives clamp and stamina, while simple alone gives clamp and simple.
std::uint32_t flags_word(search::GybeRule rule, const RouteBody& body) {
    const bool simple = body.simple.value_or(false);
    std::uint32_t flags = rule == search::GybeRule::turn ? search::kFlagTurnRule : 0;
    if (body.clamp.value_or(true)) flags |= search::kFlagClamp;
    if (simple) flags |= search::kFlagSimple;
    if (!simple && !body.no_stamina.value_or(false)) flags |= search::kFlagStamina;
    return flags;
}

}  // namespace

std::optional<http::ApiError> check_live_name(std::string_view name) {
    // The size counts bytes: 64 pass and 65 do not. An empty name is refused here, since the loop
    // below has nothing to test and leaves ok as it is.
    bool ok = !name.empty() && name.size() <= kMaxLiveName;
    for (char c : name) ok = ok && is_live_char(c);
    if (ok) return std::nullopt;
    return http::bad_request("live: 1 to 64 letters, digits, - or _");
}

// Only the steps need converting, from pairs to tiers; the other values pass on still optional, so
// a key left out stays unset for apply_settings_request, which works on the defaults. The body's
// windStep is not carried over: check_route reads it by itself.
http::ApiResult<search::SearchSettings> settings_of(const SettingsBody& body) {
    api::SettingsRequest request;
    if (body.steps) {
        std::vector<search::RequestedTier> tiers;
        for (const auto& [end, step] : *body.steps) tiers.push_back({end, step});
        request.steps = std::move(tiers);
    }
    request.sectors = body.sectors;
    request.max_sectors = body.max_sectors;
    request.labels = body.labels;
    request.tack_key = body.tack_key;
    request.fan = body.fan;
    request.box_margin = body.box_margin;
    request.lat_min = body.lat_min;
    request.lat_max = body.lat_max;
    request.refine = body.refine;
    request.substep_minutes = body.substep;
    request.order_cost = body.order_cost;
    request.whole_degrees = body.whole_degrees;
    request.course = body.course;
    request.mark_step_minutes = body.mark_step;
    request.midpoint = body.midpoint;
    auto settings = api::apply_settings_request(search::SearchSettings::defaults(), request);
    if (!settings) return std::unexpected(http::bad_request(settings.error().message()));
    return std::move(*settings);
}

http::ApiResult<CheckedRoute> check_route(const RouteBody& body, const RouteRequestContext& context) {
    CheckedRoute out;
    auto boat = request_boat(context.rules, {.boat = body.boat,
                                             .options = body.options,
                                             .sail = body.sail,
                                             .tack = body.tack,
                                             .stamina = body.stamina,
                                             .no_stamina = body.no_stamina.value_or(false)});
    if (!boat) return std::unexpected(std::move(boat.error()));
    out.boat = std::move(*boat);

    // The empty vector gives the reference below something to bind to when the body has no
    // waypoints, so neither case copies a list and the rest of the function needs no null test.
    const std::vector<Via> no_via;
    const std::vector<Via>& via = body.via ? *body.via : no_via;
    if (via.size() > kMaxVia) {
        return std::unexpected(http::bad_request(fmt::format("{} waypoints: {} at most", via.size(), kMaxVia)));
    }
    if (auto bad = check_positions(body)) return std::unexpected(std::move(*bad));

    auto model = model_param(body.model);
    if (!model) return std::unexpected(std::move(model.error()));
    out.model = *model;
    // The search area must cover the start, the destination and the waypoints alike, so all go
    // into one list, with the labels that name them.
    std::vector<NamedPoint> points{{"start", body.from.lat, body.from.lon}, {"destination", body.to.lat, body.to.lon}};
    for (const Via& v : via) points.push_back({"waypoint", v.lat, v.lon});
    if (auto outside = check_coverage(*out.model, points)) return std::unexpected(std::move(*outside));

    out.radius = body.radius.value_or(0.1);
    if (auto bad = check_radius("radius", out.radius)) return std::unexpected(std::move(*bad));
    const double via_radius = body.via_radius.value_or(0.1);
    if (auto bad = check_radius("viaRadius", via_radius)) return std::unexpected(std::move(*bad));

    std::optional<boat::Race> race;
    if (body.race) {
        // Calling an empty std::function would throw, so a context without a lookup is treated as
        // if the race were unknown, and the answer is the same 404.
        race = context.find_race ? context.find_race(*body.race) : std::nullopt;
        if (!race) {
            return std::unexpected(http::not_found(fmt::format("no race {} (GET /api/races lists them)", *body.race)));
        }
    }
    // Left out, the destination comes after all the waypoints. With 3 waypoints the default is 3,
    // values 0 to 3 pass and 4 is refused.
    const std::uint64_t dest_after = body.dest_after.value_or(via.size());
    if (dest_after > via.size()) {
        return std::unexpected(http::bad_request(fmt::format(
            "destAfter {}: 0 to {} (the waypoints and gates before the destination)", dest_after, via.size())));
    }
    // The race is local to this function and is passed as a plain pointer, null when the body
    // names none.
    auto marks = route_marks(race ? &*race : nullptr, via, via_radius, out.radius, body.to, dest_after);
    if (!marks) return std::unexpected(std::move(marks.error()));
    out.marks = std::move(*marks);

    // Zones are only built for a race that has some; otherwise out.zones stays null. The start is
    // tested against the same set that is handed on in the result.
    if (race && !race->zones.empty()) {
        out.zones = std::make_shared<const gates::ZoneSet>(gates::ZoneSet::of(race->zones));
        if (const gates::ZonePolygon* zone = out.zones->zone_at(body.from.lat, body.from.lon)) {
            std::string message = fmt::format("the boat's position {:.4f}, {:.4f} is inside one of the race's zones",
                                              body.from.lat, body.from.lon);
            if (zone->name) message += fmt::format(" ({})", *zone->name);
            return std::unexpected(http::bad_request(std::move(message)));
        }
    }

    const double days = body.days.value_or(5);
    // Written as a negated range so that NaN, which fails every comparison, is refused as well.
    if (!(days > 0 && days <= 16)) {
        return std::unexpected(
            http::bad_request(fmt::format("bad days {}: more than 0, at most 16", plain_number(days))));
    }
    auto gybe_rule = gybe_rule_of(body.gybe_rule);
    if (!gybe_rule) return std::unexpected(std::move(gybe_rule.error()));
    auto isochrones = isochrone_choice(body.isochrones);
    if (!isochrones) return std::unexpected(std::move(isochrones.error()));
    out.isochrones = *isochrones;
    out.flags = flags_word(*gybe_rule, body);
    // The defaults stand when the body has no settings object; otherwise the block below replaces
    // them whole with a set built from those same defaults.
    out.settings = search::SearchSettings::defaults();

    if (body.settings) {
        auto settings = settings_of(*body.settings);
        if (!settings) return std::unexpected(std::move(settings.error()));
        out.settings = std::move(*settings);
    }

    // With noLand, or with no land index loaded, out.land stays null and neither end is tested. A
    // start on land is refused, while a destination on land is only recorded in dest_on_land.
    if (!body.no_land.value_or(false) && context.land) {
        if (auto on_land = start_on_land(context.land.get(), body.from.lat, body.from.lon)) {
            return std::unexpected(*on_land);
        }
        out.land = context.land;
        out.dest_on_land = context.land->land_at(body.to.lat, body.to.lon);
    }

    auto start = parse_time_param(body.time, context.now);
    if (!start) return std::unexpected(std::move(start.error()));
    out.start = seconds_of(*start);
    // Days become seconds: the default of 5 adds 432,000 to the start. The night rule below needs
    // both ends, so this must come first.
    out.end = out.start + days * 86'400;

    if (body.night) {
        auto rule = night_rule(*body.night, out.start, out.end);
        if (!rule) return std::unexpected(std::move(rule.error()));
        out.night = std::move(*rule);
        // Comparison is on by default, but only when a night rule is given; without one, compare
        // keeps its false.
        out.compare = body.night->compare.value_or(true);
    }
    // The value is widened to the type parse_wind_step takes. That call is made even when no step
    // was sent, so it also settles the step for a body without one.
    const std::optional<std::uint64_t> wind_step = body.settings && body.settings->wind_step
                                                       ? std::optional<std::uint64_t>(*body.settings->wind_step)
                                                       : std::nullopt;
    auto step = parse_wind_step(wind_step, "settings.windStep");
    if (!step) return std::unexpected(std::move(step.error()));
    out.wind_step = *step;
    return out;
}

}  // namespace mrv::api
