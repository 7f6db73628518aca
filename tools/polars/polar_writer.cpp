/*
 * Turns a polar into JSON text on disk in three steps: polar_document builds the document,
 * pretty_json lays it out through the recursive write_value, and write_text stores the result. The
 * document is an ordered_json, which keeps keys in the order they were inserted, so the order of
 * the assignments is the order of the keys in the written text. The steps share no state, and
 * write_text reports its failures through its Result.
 */
#include "polar_writer.hpp"

#include <fstream>
#include <system_error>

#include "base/text_forms.hpp"
#include "boat/sail.hpp"

namespace mrv::polars {
namespace {

using nlohmann::ordered_json;

// The nested braces make an object, not an array, because each inner list is a pair that starts
// with a string.
ordered_json timer(const boat::PolarTimer& t) { return {{"seconds", t.seconds}, {"speed", t.speed}}; }

ordered_json curve(const boat::PolarCurve& c) {
    return {{"lowWind", timer(c.low_wind)}, {"highWind", timer(c.high_wind)}};
}

ordered_json maneuver(const boat::PolarManeuver& m) {
    ordered_json out = ordered_json::object();
    if (m.standard) out["standard"] = curve(*m.standard);
    if (m.pro) out["pro"] = curve(*m.pro);
    if (m.flat) {
        // Made before its timers are looked at, so a flat part with neither timer is written as an
        // empty object.
        ordered_json flat = ordered_json::object();
        if (m.flat->standard) flat["standard"] = timer(*m.flat->standard);
        if (m.flat->pro) flat["pro"] = timer(*m.flat->pro);
        out["flat"] = std::move(flat);
    }
    return out;
}

ordered_json pair(const std::pair<double, double>& p) { return ordered_json::array({p.first, p.second}); }

bool is_plain(const ordered_json& v) { return !v.is_array() && !v.is_object(); }

// Strings go through dump for their quotes and escapes; integers, booleans and null also take that
// path.
std::string scalar(const ordered_json& v) {
    if (v.is_number_float()) return json_number(v.get<double>());
    return v.dump();
}

// The caller has already placed the indent or key before the value, so only later lines are
// padded: at depth 1, children get four spaces and the closing bracket two.
void write_value(std::string& out, const ordered_json& v, int depth) {
    const std::string pad(static_cast<std::size_t>(depth + 1) * 2, ' ');
    const std::string close(static_cast<std::size_t>(depth) * 2, ' ');
    if (v.is_object()) {
        if (v.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (const auto& [key, value] : v.items()) {
            if (!first) out += ",\n";
            first = false;
            out += pad + ordered_json(key).dump() + ": ";
            write_value(out, value, depth + 1);
        }
        out += "\n" + close + "}";
        return;
    }
    if (v.is_array()) {
        // Stays true for an empty array, which gives "[]". A speed table holds arrays, so it takes
        // the branch below and each of its rows comes back here to be put on one line.
        bool plain = true;
        for (const auto& e : v) plain = plain && is_plain(e);
        if (plain) {
            out += "[";
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i > 0) out += ", ";
                out += scalar(v[i]);
            }
            out += "]";
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i > 0) out += ",\n";
            out += pad;
            write_value(out, v[i], depth + 1);
        }
        out += "\n" + close + "]";
        return;
    }
    out += scalar(v);
}

}  // namespace

ordered_json polar_document(const boat::PolarFile& polar) {
    ordered_json doc = ordered_json::object();
    doc["format"] = polar.format;
    doc["polarId"] = polar.polar_id;
    if (polar.updated) doc["updated"] = *polar.updated;
    doc["speedRatio"] = polar.speed_ratio;
    doc["iceSpeedRatio"] = polar.ice_speed_ratio;
    if (polar.max_speed) doc["maxSpeed"] = *polar.max_speed;
    doc["autosail"] = {{"changeAbove", polar.autosail.change_above}, {"badAbove", polar.autosail.bad_above}};
    doc["foils"] = {{"gain", polar.foils.gain},
                    {"twa", pair(polar.foils.twa)},
                    {"twaRamp", polar.foils.twa_ramp},
                    {"tws", pair(polar.foils.tws)},
                    {"twsRamp", polar.foils.tws_ramp}};
    doc["hullPolish"] = {{"gain", polar.hull_polish.gain}};
    ordered_json penalties = ordered_json::object();
    if (polar.penalties.wind_range) penalties["windRange"] = pair(*polar.penalties.wind_range);
    penalties["tack"] = maneuver(polar.penalties.tack);
    penalties["gybe"] = maneuver(polar.penalties.gybe);
    penalties["sailChange"] = maneuver(polar.penalties.sail_change);
    doc["penalties"] = std::move(penalties);
    doc["twa"] = polar.twa;
    doc["tws"] = polar.tws;
    // Paired by position with SAIL_KEYS below: a changed order would file speeds under another
    // sail's key without any error.
    const boat::SpeedRows* tables[] = {&polar.sails.jib,       &polar.sails.spi,   &polar.sails.staysail,
                                       &polar.sails.light_jib, &polar.sails.code0, &polar.sails.heavy_gnk,
                                       &polar.sails.light_gnk};
    ordered_json sails = ordered_json::object();
    for (std::size_t i = 0; i < boat::kSailCount; ++i) sails[std::string(boat::SAIL_KEYS[i])] = *tables[i];
    doc["sails"] = std::move(sails);
    return doc;
}

std::string pretty_json(const ordered_json& document) {
    std::string out;
    write_value(out, document, 0);
    out += "\n";
    return out;
}

Result<void> write_text(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    // A bare file name has no parent to create; ec then stays clear.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return fail("creating {}: {}", path.parent_path().string(), ec.message());
    // Binary mode keeps each newline as one byte on Windows too.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffer, so the check below sees late write errors as well as a failed
    // open; the destructor would drop them silently.
    file.close();
    if (!file) return fail("writing {}", path.string());
    return {};
}

}  // namespace mrv::polars
