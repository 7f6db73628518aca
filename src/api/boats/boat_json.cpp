/*
 * Writes the JSON pieces that the boats answers are put together from, straight into a JsonOut.
 * The *_fields functions and boat_answer_head add keys to an object the caller has begun and must
 * end, which lets an answer put its own keys beside them; the *_json functions add the enclosing
 * object or array. Keys come out in the order of the calls, and each key must be followed by
 * exactly one value, so missing values are mostly written as null.
 */
#include "api/boats/boat_json.hpp"

#include <array>
#include <string_view>

#include "api/boats/boat_numbers.hpp"
#include "boat/maneuver_penalty.hpp"

namespace mrv::api {
namespace {

// The short codes the page shows; the boat model's own codes name the Jib and Spi in full.
constexpr std::array<std::string_view, boat::kSailCount> kShortCodes = {"J", "S", "SS", "LJ", "C0", "HG", "LG"};

}  // namespace

void sail_json(JsonOut& out, boat::Sail sail) {
    out.begin_object();
    sail_fields(out, sail);
    out.end_object();
}

void sail_fields(JsonOut& out, boat::Sail sail) {
    out.key("id").integer(boat::sail_id(sail));
    out.key("name").string(boat::sail_variant(sail));
    out.key("key").string(boat::sail_key(sail));
    // kShortCodes is read by sail_index, so its order must follow that index. A sail added to
    // kSailCount without a code here would compile and get an empty short text.
    out.key("short").string(kShortCodes[boat::sail_index(sail)]);
    out.key("label").string(boat::sail_label(sail));
    out.key("requires");
    // A sail that needs no option gives an empty list, and front() on that would be undefined,
    // hence the check before it.
    const auto names = boat::option_names(boat::sail_required_options(sail));
    if (names.empty()) {
        out.null();
    } else {
        out.string(names.front());
    }
}

void sails_json(JsonOut& out) {
    out.begin_array();
    // The ids are cast straight to Sail, which relies on them running from 1 to kSailCount without
    // gaps.
    for (std::uint8_t id = 1; id <= boat::kSailCount; ++id) sail_json(out, static_cast<boat::Sail>(id));
    out.end_array();
}

void options_json(JsonOut& out) {
    out.begin_array();
    for (const boat::OptionRecord& option : boat::OPTION_TABLE) {
        // The letter has no terminating zero, so the view is given its length of 1 explicitly.
        const char code[1] = {option.letter};
        out.begin_object().key("name").string(option.name).key("code").string(std::string_view(code, 1)).end_object();
    }
    out.end_array();
}

void foil_json(JsonOut& out, const boat::Boat& boat) {
    out.begin_object();
    foil_fields(out, boat);
    out.end_object();
}

// Every value passes through f32_json_number, so a constant stored as 0.1f is written as 0.1 and
// not with the digits that plain widening would show.
void foil_fields(JsonOut& out, const boat::Boat& boat) {
    out.key("ratio").number(f32_json_number(boat.foil_gain));
    out.key("twaMin").number(f32_json_number(boat.foil_twa.first));
    out.key("twaMax").number(f32_json_number(boat.foil_twa.second));
    out.key("twaMerge").number(f32_json_number(boat.foil_twa_ramp));
    out.key("twsMin").number(f32_json_number(boat.foil_tws.first));
    out.key("twsMax").number(f32_json_number(boat.foil_tws.second));
    out.key("twsMerge").number(f32_json_number(boat.foil_tws_ramp));
}

void boat_summary_fields(JsonOut& out, const boat::Boat& boat) {
    const boat::BoatEntry& e = boat.entry;
    // The two tacks differ only in their options, 0 against kOptionWinch. Their ratios become
    // penaltyRatio's std and pro, and their seconds become legacyTimers further down.
    const boat::Penalty std_tack = boat::maneuver_penalty(boat, boat::Maneuver::Tack, 0.0f, 0, 100.0f);
    const boat::Penalty pro_tack = boat::maneuver_penalty(boat, boat::Maneuver::Tack, 0.0f, boat::kOptionWinch, 100.0f);
    // Called right after a key is written, so it has to write something even when there is no
    // text.
    auto optional_text = [&](const std::optional<std::string>& text) {
        if (text) {
            out.string(*text);
        } else {
            out.null();
        }
    };
    out.key("id").string(e.id);
    out.key("name").string(e.name);
    out.key("class").string(e.class_name);
    out.key("hull").string(e.hull);
    out.key("polarId").integer(e.polar_id);
    out.key("format").string(e.format);
    out.key("legacy").boolean(boat.legacy);
    out.key("status").string(e.status);
    out.key("staminaCoefficient").number(f32_json_number(boat.stamina_coefficient));
    out.key("staminaCoefficientKnown").boolean(boat.stamina_coefficient_known);
    out.key("staminaCoefficientSource").string(boat.stamina_source);
    out.key("captured");
    optional_text(e.captured);
    out.key("file").string(e.file);
    out.key("note");
    optional_text(e.note);
    out.key("maxSpeed");
    // An empty speed is written as null, so the key is present either way.
    optional_number(out, f32_json_number(boat.max_speed));
    out.key("rawMax").number(f32_json_number(boat.top_table_speed));
    out.key("axes").begin_object();
    // The axes are given as their number of points, not as the points themselves.
    out.key("twa").integer(static_cast<std::int64_t>(boat.twa.size()));
    out.key("tws").integer(static_cast<std::int64_t>(boat.tws.size()));
    out.end_object();
    out.key("autoSailChangeTolerance").number(f32_json_number(boat.change_above));
    out.key("badSailTolerance").number(f32_json_number(boat.bad_above));
    out.key("foil");
    foil_json(out, boat);
    out.key("penaltyRatio").begin_object();
    out.key("std").number(f32_json_number(std_tack.ratio));
    out.key("pro").number(f32_json_number(pro_tack.ratio));
    out.end_object();
    out.key("legacyTimers");
    // The seconds are shown for legacy boats only, kept to one decimal: 12.34 becomes 12.3. Other
    // boats get null under the same key.
    if (boat.legacy) {
        out.begin_object().key("std").number(r1(std_tack.seconds)).key("pro").number(r1(pro_tack.seconds)).end_object();
    } else {
        out.null();
    }
}

void boat_summary_json(JsonOut& out, const boat::Boat& boat) {
    out.begin_object();
    boat_summary_fields(out, boat);
    out.end_object();
}

void boat_answer_head(JsonOut& out, const boat::Boat& boat, std::optional<float> tws, boat::Options options,
                      bool clamp) {
    out.key("id").string(boat.entry.id);
    out.key("name").string(boat.entry.name);
    out.key("legacy").boolean(boat.legacy);
    // Without a wind speed the key is left out altogether, not written as null. A given one is
    // kept to three decimals: 12.34567 becomes 12.346.
    if (tws) out.key("tws").number(r3(*tws));
    out.key("options").string(boat::display_options(options));
    out.key("optionsCode").string(boat::option_letters(options));
    out.key("clamp").boolean(clamp);
}

}  // namespace mrv::api
