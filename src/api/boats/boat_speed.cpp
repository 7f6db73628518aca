/*
 * Answers what the boat model gives for one boat at one wind speed, as one JSON object.
 * get_boat_speed parses and checks every parameter, then writes the wind-wide figures: best VMGs,
 * maneuver penalties and stamina factors. When an angle was asked for, point_json adds the speeds
 * and the autosail's choice at that angle. The top speed and VMG keys come from best_vmg_json,
 * which the polar answer shares.
 */
#include "api/boats/boat_speed.hpp"

#include <optional>

#include "api/boats/boat_json.hpp"
#include "api/boats/boat_numbers.hpp"
#include "api/boats/boat_params.hpp"
#include "api/boats/boat_polar.hpp"
#include "api/boats/penalty_json.hpp"
#include "boat/best_vmg.hpp"
#include "boat/stamina.hpp"

namespace mrv::api {
namespace {

// Pairs the JSON key with its maneuver. Only these two are passed to combined_penalty_json, while
// the plain penalties further down use kAllManeuvers.
constexpr NamedManeuver kCombined[] = {{"tackAndSailChange", boat::Maneuver::Tack},
                                       {"gybeAndSailChange", boat::Maneuver::Gybe}};

// Writes one whole object, so the caller has to write the key first. All three model calls get the
// same folded angle, wind, options and clamp, so their numbers can be compared with each other.
void point_json(JsonOut& out, const boat::Boat& b, float twa, float tws, boat::Options options,
                std::optional<boat::Sail> sail, bool clamp) {
    // Fold before any model call. The answer's twa is this folded angle, which may differ from the
    // one in the query.
    const float folded = boat::fold_twa(twa);
    // Sail id 0 stands for no sail named. boat_speed takes the id as the sail to force,
    // sail_choice as the sail now set.
    const std::uint8_t forced = sail ? boat::sail_id(*sail) : 0;
    const boat::BoatSpeed speed = boat::boat_speed(b, folded, tws, options, forced, clamp);
    const boat::SailSpeeds speeds = boat::sail_speeds(b, folded, tws, options, clamp);
    const boat::SailChoice choice = boat::sail_choice(b, forced, folded, tws, options, clamp);

    out.begin_object();
    out.key("twa").number(r3(folded));
    out.key("speed").number(r3(speed.speed));
    // The raw speed is written beside the final one, so a reader can see what the clamp took away
    // when clamped is true.
    out.key("unclamped").number(r3(speed.raw));
    out.key("clamped").boolean(speed.capped);
    out.key("sail");
    sail_json(out, speed.sail);
    // Tells whether the query named a sail; without one, the sail above is the model's own pick.
    out.key("forced").boolean(sail.has_value());
    out.key("vmg").number(r3(speed.vmg));
    out.key("foilFactor").number(r3(speed.foil));
    out.key("sails");
    sail_speeds_json(out, speeds);
    out.key("autosail").begin_object();
    out.key("sail").integer(boat::sail_id(choice.sail));
    out.key("changed").boolean(choice.changed);
    out.key("bad").boolean(choice.bad);
    out.key("best").integer(boat::sail_id(choice.best));
    out.key("bestSpeed").number(r3(choice.best_speed));
    out.key("currentSpeed").number(r3(choice.current_speed));
    out.end_object();
    out.end_object();
}

}  // namespace

// Uses the mask that came with the speeds, so no options are needed here. Index i picks the bit,
// the key and the speed together: a mask of binary 11 writes the first two sails and leaves the
// others out.
void sail_speeds_json(JsonOut& out, const boat::SailSpeeds& speeds) {
    out.begin_object();
    for (std::size_t i = 0; i < boat::kSailCount; ++i) {
        if ((speeds.allowed & (1u << i)) == 0) continue;
        out.key(boat::SAIL_KEYS[i]).number(r3(speeds.speeds[i]));
    }
    out.end_object();
}

// Takes twa and stamina on top of the keys the polar query has. Like that record, it is built once
// and shared by later calls.
const json::Record<BoatQuery>& speed_query_record() {
    static const auto record = json::Record<BoatQuery>("BoatSpeedQuery", json::UnknownKeys::ignore)
                                   .optional("twa", &BoatQuery::twa, json::text())
                                   .optional("tws", &BoatQuery::tws, json::text())
                                   .optional("options", &BoatQuery::options, json::text())
                                   .optional("sail", &BoatQuery::sail, json::text())
                                   .optional("stamina", &BoatQuery::stamina, json::text())
                                   .optional("clamp", &BoatQuery::clamp, json::text());
    return record;
}

// All parameters are parsed before the first byte is written, so an error cannot leave half an
// object behind. When several are wrong, the earliest check here gives the error.
http::ApiResult<std::string> get_boat_speed(const boat::Rules& rules, std::string_view id, std::string_view query) {
    auto record = read_boat_query(query, speed_query_record());
    if (!record) return std::unexpected(std::move(record.error()));
    auto found = boat_for_id(rules, id);
    if (!found) return std::unexpected(std::move(found.error()));
    auto tws = parse_tws_param(record->tws);
    if (!tws) return std::unexpected(std::move(tws.error()));
    auto twa = parse_number_param("twa", record->twa);
    if (!twa) return std::unexpected(std::move(twa.error()));
    auto options = parse_options_param(record->options);
    if (!options) return std::unexpected(std::move(options.error()));
    auto clamp = parse_clamp_param(record->clamp);
    if (!clamp) return std::unexpected(std::move(clamp.error()));
    // The sail is read against the parsed options, so this has to follow them.
    auto sail = parse_sail_param(record->sail, *options);
    if (!sail) return std::unexpected(std::move(sail.error()));
    auto stamina = parse_stamina_param(record->stamina);
    if (!stamina) return std::unexpected(std::move(stamina.error()));

    const boat::Boat& b = **found;
    // The stamina figures below need the game rules the boat points to, so that pointer must be
    // set on any boat that gets here.
    const boat::GameRules& game = *b.game_rules;
    const boat::BestVmg best = boat::best_vmg(b, *tws, *options, *clamp);

    JsonOut out;
    out.reserve(4096);
    out.begin_object();
    boat_answer_head(out, b, *tws, *options, *clamp);
    out.key("stamina").number(r1(*stamina));
    out.key("combined");
    combined_penalty_json(out, b, *tws, *options, *stamina, kCombined);
    out.key("maxSpeed");
    optional_number(out, f32_json_number(b.max_speed));
    best_vmg_json(out, best);
    out.key("point");
    // The parsed angle is an optional inside a result: the error case was handled above, and an
    // absent angle gives a null point while the rest of the answer is still written.
    if (*twa) {
        point_json(out, b, **twa, *tws, *options, *sail, *clamp);
    } else {
        out.null();
    }
    out.key("penalties");
    penalty_json(out, b, *tws, *options, *stamina, kAllManeuvers);
    // Both stamina functions are given doubles, and their results are narrowed to float before r3
    // is applied.
    const auto impact = static_cast<float>(boat::stamina_impact(game, static_cast<double>(*stamina)));
    const auto recovery =
        static_cast<float>(boat::recovery_minutes_per_point(game, static_cast<double>(*tws), *options));
    out.key("staminaFactor").number(r3(impact));
    out.key("recoveryMinutesPerPoint").number(r3(recovery));
    out.key("iceSpeedRatio").number(f32_json_number(b.ice_speed_ratio));
    out.key("staminaCoefficient").number(f32_json_number(b.stamina_coefficient));
    out.key("staminaCoefficientKnown").boolean(b.stamina_coefficient_known);
    out.end_object();
    return out.take();
}

}  // namespace mrv::api
