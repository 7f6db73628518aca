/*
 * Writes the list of boats with the shared options and sails, and the full answer for a single
 * boat. get_boats goes through the index and adds a summary per boat. get_boat joins the same kind
 * of summary with the boat's polar text and a derived object, which derived_json fills with axes,
 * sails, constants and penalties. The helpers write into one JsonOut in turn, so the order of
 * calls is the order of keys.
 */
#include "api/boats/boats_list.hpp"

#include <cstdint>

#include "api/boats/boat_json.hpp"
#include "api/boats/boat_numbers.hpp"
#include "api/boats/boat_params.hpp"
#include "api/boats/json_out.hpp"
#include "api/boats/penalty_json.hpp"
#include "api/boats/polar_text.hpp"

namespace mrv::api {
namespace {

void number_list(JsonOut& out, std::span<const float> values) {
    out.begin_array();
    for (float v : values) out.number(f32_json_number(v));
    out.end_array();
}

// The sails unlocked by exactly this option mask, ascending.
void sails_needing(JsonOut& out, boat::Options mask) {
    out.begin_array();
    for (std::uint8_t id = 1; id <= boat::kSailCount; ++id) {
        // Compares the whole mask, not single bits: a sail that needed two options would be in
        // neither option's list. A mask of 0 picks the sails that need no option.
        if (boat::sail_required_options(static_cast<boat::Sail>(id)) == mask) out.integer(id);
    }
    out.end_array();
}

// Some keys are named differently from their fields: lws and hws are the two ends of wind_range,
// and rawMax is top_table_speed, written apart from maxSpeed.
void constants_json(JsonOut& out, const boat::Boat& boat) {
    out.begin_object();
    out.key("globalSpeedRatio").number(f32_json_number(boat.speed_ratio));
    out.key("iceSpeedRatio").number(f32_json_number(boat.ice_speed_ratio));
    out.key("autoSailChangeTolerance").number(f32_json_number(boat.change_above));
    out.key("badSailTolerance").number(f32_json_number(boat.bad_above));
    out.key("maxSpeed");
    optional_number(out, f32_json_number(boat.max_speed));
    out.key("rawMax").number(f32_json_number(boat.top_table_speed));
    out.key("foil");
    foil_json(out, boat);
    out.key("hullRatio").number(f32_json_number(boat.hull_polish_gain));
    out.key("lws").number(f32_json_number(boat.wind_range.first));
    out.key("hws").number(f32_json_number(boat.wind_range.second));
    out.key("staminaCoefficient").number(f32_json_number(boat.stamina_coefficient));
    out.key("staminaCoefficientKnown").boolean(boat.stamina_coefficient_known);
    out.end_object();
}

// Writes a complete object, so the key must come first. It shows the boat as the model holds it,
// next to the polar text that get_boat writes.
void derived_json(JsonOut& out, const boat::Boat& boat) {
    out.begin_object();
    out.key("format").string(boat.entry.format);
    out.key("legacy").boolean(boat.legacy);
    out.key("axes").begin_object();
    out.key("twa");
    number_list(out, boat.twa);
    out.key("tws");
    number_list(out, boat.tws);
    out.end_object();
    out.key("sails");
    sails_json(out);
    out.key("sailsByOption").begin_object();
    out.key("base");
    sails_needing(out, 0);
    out.key("light");
    sails_needing(out, boat::kOptionLight);
    out.key("heavy");
    sails_needing(out, boat::kOptionHeavy);
    out.key("reach");
    sails_needing(out, boat::kOptionReach);
    out.end_object();
    out.key("constants");
    constants_json(out, boat);
    out.key("winch");
    penalties_json(out, boat, kAllManeuvers);
    out.end_object();
}

}  // namespace

std::string get_boats(const boat::Rules& rules) {
    JsonOut out;
    out.begin_object();
    // Without game rules the key is still written, with an empty text.
    out.key("gameRules").string(rules.game_rules ? rules.game_rules->version : std::string());
    out.key("options");
    options_json(out);
    out.key("sails");
    sails_json(out);
    out.key("boats").begin_array();
    for (const boat::BoatEntry& entry : rules.index.boats) {
        // An index entry with no boat behind it is skipped, so the array can be shorter than the
        // index. The pointer lives through the summary call, which keeps the boat at hand while it
        // is written.
        if (const boat::BoatPtr b = boat::boat_by_id(rules, entry.id)) boat_summary_json(out, *b);
    }
    out.end_array();
    out.end_object();
    return out.take();
}

http::ApiResult<std::string> get_boat(const boat::Rules& rules, std::string_view id) {
    auto found = boat_for_id(rules, id);
    if (!found) return std::unexpected(std::move(found.error()));
    const boat::Boat& b = **found;
    // The polar text is made before any output, so a failure returns its error and not a broken
    // object.
    auto polar = compact_polar_json(polar_file_text(b));
    if (!polar) return std::unexpected(std::move(polar.error()));
    JsonOut out;
    // Room for the polar text plus 4096 bytes for the rest, to save regrowing the string.
    out.reserve(polar->size() + 4096);
    out.begin_object();
    boat_summary_fields(out, b);
    // The polar is JSON already; string() would quote and escape it into one long text.
    out.key("polar").raw(*polar);
    out.key("derived");
    derived_json(out, b);
    out.end_object();
    return out.take();
}

}  // namespace mrv::api
