/*
 * Reads a polar file into the payload model and keeps its text beside it. The record functions
 * describe the JSON shape, one per nested object, and the reader fills the file structs from them.
 * polar_file_to_payload then renames and reorders those values into the payload's vocabulary, and
 * check_polar has the last word on whether they make sense. The records settle only which keys
 * exist and what type they hold, so ranges and the legacy rules are not judged until that last
 * step.
 */
#include "boat/polar_file.hpp"

#include <nlohmann/json.hpp>

#include "base/json_reader.hpp"
#include "base/text_forms.hpp"
#include "boat/rules_text.hpp"
#include "boat/sail.hpp"

namespace mrv::boat {
namespace {

using json::Form;
using json::Record;
using json::RepeatedKeys;
using json::UnknownKeys;

// Every record refuses keys it does not list. The file is parsed into one document before it
// is read, so a key given twice has already kept its last value.
template <class T>
Record<T> polar_record(std::string name) {
    return Record<T>(std::move(name), UnknownKeys::refuse, RepeatedKeys::last_wins);
}

// Serves the [low, high] pairs: the wind range and the foils' twa and tws bounds.
Form<std::pair<double, double>> two_numbers() { return json::pair_of(json::number(), json::number()); }

// Each record is a function-local static: it is built once, on first use, and handed out by
// reference. A record that nests another calls that one's function while being built, so the inner
// one is ready first, whatever the order of use.
const Record<PolarTimer>& timer_record() {
    static const auto r = polar_record<PolarTimer>("Timer")
                              .required("seconds", &PolarTimer::seconds, json::number())
                              .required("speed", &PolarTimer::speed, json::number());
    return r;
}

const Record<PolarCurve>& curve_record() {
    static const auto r = polar_record<PolarCurve>("Curve")
                              .required("lowWind", &PolarCurve::low_wind, timer_record())
                              .required("highWind", &PolarCurve::high_wind, timer_record());
    return r;
}

// Both timers may be absent here; check_polar later insists on the standard one when the model
// counts as legacy.
const Record<PolarFlat>& flat_record() {
    static const auto r = polar_record<PolarFlat>("Flat")
                              .optional("standard", &PolarFlat::standard, timer_record())
                              .optional("pro", &PolarFlat::pro, timer_record());
    return r;
}

// All three parts are optional because curves and flat timers belong to different kinds of boat.
// An empty object passes this record and is refused by check_polar, which needs either a standard
// curve or a standard flat timer.
const Record<PolarManeuver>& maneuver_record() {
    static const auto r = polar_record<PolarManeuver>("ManeuverPenalty")
                              .optional("standard", &PolarManeuver::standard, curve_record())
                              .optional("pro", &PolarManeuver::pro, curve_record())
                              .optional("flat", &PolarManeuver::flat, flat_record());
    return r;
}

// windRange may be left out, and a file without it is judged by the legacy rules. The three
// maneuvers must be present in both cases, if only with flat timers.
const Record<PolarPenalties>& penalties_record() {
    static const auto r = polar_record<PolarPenalties>("Penalties")
                              .optional("windRange", &PolarPenalties::wind_range, two_numbers())
                              .required("tack", &PolarPenalties::tack, maneuver_record())
                              .required("gybe", &PolarPenalties::gybe, maneuver_record())
                              .required("sailChange", &PolarPenalties::sail_change, maneuver_record());
    return r;
}

// The two numbers become auto_sail_change_tolerance and bad_sail_tolerance. They are factors, and
// check_polar refuses values below 1.
const Record<PolarAutosail>& autosail_record() {
    static const auto r = polar_record<PolarAutosail>("Autosail")
                              .required("changeAbove", &PolarAutosail::change_above, json::number())
                              .required("badAbove", &PolarAutosail::bad_above, json::number());
    return r;
}

// The ramps are widths in the unit of their axis, not positions. Each is measured down from the
// lower bound when the model is checked, so with a twa of [80, 160] a twaRamp of 10 reaches down
// to 70.
const Record<PolarFoils>& foils_record() {
    static const auto r = polar_record<PolarFoils>("Foils")
                              .required("gain", &PolarFoils::gain, json::number())
                              .required("twa", &PolarFoils::twa, two_numbers())
                              .required("twaRamp", &PolarFoils::twa_ramp, json::number())
                              .required("tws", &PolarFoils::tws, two_numbers())
                              .required("twsRamp", &PolarFoils::tws_ramp, json::number());
    return r;
}

const Record<PolarGain>& gain_record() {
    static const auto r = polar_record<PolarGain>("Gain").required("gain", &PolarGain::gain, json::number());
    return r;
}

// In sail id order, as the model lists them.
constexpr SpeedRows PolarSails::*kSailMembers[kSailCount] = {
    &PolarSails::jib,   &PolarSails::spi,       &PolarSails::staysail,  &PolarSails::light_jib,
    &PolarSails::code0, &PolarSails::heavy_gnk, &PolarSails::light_gnk,
};

const Record<PolarSails>& sails_record() {
    // The lambda lets a loop add the seven keys while the finished record is still a constant
    // built once.
    static const auto r = [] {
        auto record = polar_record<PolarSails>("Sails");
        const auto rows = json::list_of(json::list_of(json::number()));
        // SAIL_KEYS and kSailMembers are paired by index. If the two orders differed, a sail's
        // table would land in another sail's member without any error, since all the members have
        // the same type.
        for (std::size_t i = 0; i < kSailCount; ++i) record.required(std::string(SAIL_KEYS[i]), kSailMembers[i], rows);
        return record;
    }();
    return r;
}

// format is listed although the tag has been tested before, because a key missing from the record
// is refused. For the same reason updated is listed: the file may carry it, but it is not copied
// into the payload.
const Record<PolarFile>& polar_file_record() {
    static const auto r = polar_record<PolarFile>("PolarFile")
                              .required("format", &PolarFile::format, json::text())
                              .required("polarId", &PolarFile::polar_id, json::integer<std::uint32_t>())
                              .optional("updated", &PolarFile::updated, json::text())
                              .required("speedRatio", &PolarFile::speed_ratio, json::number())
                              .required("iceSpeedRatio", &PolarFile::ice_speed_ratio, json::number())
                              .optional("maxSpeed", &PolarFile::max_speed, json::number())
                              .required("autosail", &PolarFile::autosail, autosail_record())
                              .required("foils", &PolarFile::foils, foils_record())
                              .required("hullPolish", &PolarFile::hull_polish, gain_record())
                              .required("penalties", &PolarFile::penalties, penalties_record())
                              .required("twa", &PolarFile::twa, json::list_of(json::number()))
                              .required("tws", &PolarFile::tws, json::list_of(json::number()))
                              .required("sails", &PolarFile::sails, sails_record());
    return r;
}

// The tag comes first, so that a file of another kind or version is named as such and not by
// whatever key it lacks.
bool has_polar_tag(const nlohmann::ordered_json& document) {
    // The guards go from the outside in: an object, then a key, then a string. get_ref throws on a
    // value of another type, so is_string has to be tested before it.
    if (!document.is_object()) return false;
    const auto it = document.find("format");
    return it != document.end() && it->is_string() && it->get_ref<const std::string&>() == kPolarFormat;
}

// WinchTimer holds the ratio first and the seconds second, the reverse of the order in the timer
// record. Both are doubles, so swapping them here would still compile.
WinchCurve winch_curve(const PolarCurve& c) {
    return {{c.low_wind.speed, c.low_wind.seconds}, {c.high_wind.speed, c.high_wind.seconds}};
}

// Whatever the file leaves out stays empty rather than zero. The model's later checks depend on
// that difference to tell legacy timers from curves and to notice a missing timer.
WinchManeuver winch_maneuver(const PolarManeuver& m) {
    WinchManeuver w;
    if (m.flat && m.flat->standard) {
        w.std_timer_sec = m.flat->standard->seconds;
        w.std_ratio = m.flat->standard->speed;
    }
    if (m.flat && m.flat->pro) {
        w.pro_timer_sec = m.flat->pro->seconds;
        w.pro_ratio = m.flat->pro->speed;
    }
    if (m.standard) w.standard = winch_curve(*m.standard);
    if (m.pro) w.pro = winch_curve(*m.pro);
    return w;
}

}  // namespace

// Takes the file by value so that the axes and speed tables can be moved out of it instead of
// copied. The format is compared here as well, for callers that did not come through
// read_polar_file. Nothing else is verified: the result still has to pass check_polar.
Result<PolarPayload> polar_file_to_payload(PolarFile file, std::string label) {
    if (file.format != kPolarFormat) {
        return fail("format {}, expected {}", quoted_literal(file.format), quoted_literal(kPolarFormat));
    }
    PolarPayload p;
    p.polar_id = file.polar_id;
    p.label = std::move(label);
    p.global_speed_ratio = file.speed_ratio;
    p.ice_speed_ratio = file.ice_speed_ratio;
    p.auto_sail_change_tolerance = file.autosail.change_above;
    p.bad_sail_tolerance = file.autosail.bad_above;
    p.max_speed = file.max_speed;
    // Filled by position in PayloadFoil's order: ratio, then minimum, maximum and merge width for
    // twa, then the same three for tws. All are doubles, so a changed field order would go
    // unnoticed by the compiler.
    p.foil = {file.foils.gain,      file.foils.twa.first,  file.foils.twa.second, file.foils.twa_ramp,
              file.foils.tws.first, file.foils.tws.second, file.foils.tws_ramp};
    p.hull_ratio = file.hull_polish.gain;
    // The two thresholds are set together or not at all.
    if (file.penalties.wind_range) {
        p.winch.lws = file.penalties.wind_range->first;
        p.winch.hws = file.penalties.wind_range->second;
    }
    p.winch.tack = winch_maneuver(file.penalties.tack);
    p.winch.gybe = winch_maneuver(file.penalties.gybe);
    p.winch.sail_change = winch_maneuver(file.penalties.sail_change);
    p.twa = std::move(file.twa);
    p.tws = std::move(file.tws);
    p.sails.reserve(kSailCount);
    // Ids are the index plus one, so index 0 becomes sail 1 with the jib table. SAIL_VARIANTS has
    // to follow the same order as kSailMembers, because check_sail compares each name with the
    // variant of its id.
    for (std::size_t i = 0; i < kSailCount; ++i) {
        p.sails.push_back(
            {static_cast<std::uint8_t>(i + 1), std::string(SAIL_VARIANTS[i]), std::move(file.sails.*kSailMembers[i])});
    }
    return p;
}

Result<PolarRead> read_polar_file(const std::filesystem::path& path, std::string label) {
    const std::string where = path.string();
    // The text is kept until the end of the function, since it is returned unchanged beside the
    // payload; the parsed document could not give back its exact spelling.
    auto text = read_rules_text(path);
    if (!text) return fail(std::move(text.error()).context("reading " + where));
    auto document = json::parse_json(*text);
    if (!document) return fail(document.error().to_error().context("parsing " + where));
    // Tested on the document before the record is applied, because the record would otherwise
    // complain first about an unknown or missing key.
    if (!has_polar_tag(*document)) {
        return fail(
            "{} is not a {} file (its top-level \"format\" must be \"{}\"; the boats packaged under rules/boats "
            "show the whole form)",
            where, kPolarFormat, kPolarFormat);
    }
    auto file = json::read_json_value(*document, polar_file_record());
    if (!file) return fail(file.error().to_error().context("reading " + where));
    auto payload = polar_file_to_payload(std::move(*file), std::move(label));
    if (!payload) return fail(std::move(payload.error()));
    // Runs last, on the converted model, so a caller that gets a PolarRead holds a payload that
    // has passed each test of check_polar.
    if (auto checked = check_polar(*payload); !checked) return fail(std::move(checked.error()));
    // Only now may the text be moved away: parsing needed it above, and nothing reads it after
    // this.
    return PolarRead{std::move(*payload), JsonText{std::move(*text)}};
}

}  // namespace mrv::boat
