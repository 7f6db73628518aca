/*
 * Converts the kept zones from and to JSON text, and compares zone lists. Reading uses three
 * nested record descriptions, points within zones within race entries. Writing appends to a single
 * string, so its key names must be kept equal to those of the records, or a written file would not
 * read back.
 */
#include "feed/kept_zones.hpp"

#include <nlohmann/json.hpp>

#include "base/json_reader.hpp"
#include "base/text_forms.hpp"

namespace mrv::feed {

namespace {

using boat::LatLon;
using boat::RaceZone;

// Built on the first call and then shared, so the returned reference stays valid.
const json::Record<LatLon>& point_record() {
    static const auto record = json::Record<LatLon>("LatLon", json::UnknownKeys::ignore)
                                   .required("lat", &LatLon::lat, json::number())
                                   .required("lon", &LatLon::lon, json::number());
    return record;
}

const json::Record<RaceZone>& zone_record() {
    // A zone may come without a name but not without its points.
    static const auto record = json::Record<RaceZone>("RaceZone", json::UnknownKeys::ignore)
                                   .optional("name", &RaceZone::name, json::text())
                                   .required("points", &RaceZone::points, json::list_of<LatLon>(point_record()));
    return record;
}

const json::Record<KeptZones>& kept_record() {
    static const auto record = json::Record<KeptZones>("KeptZones", json::UnknownKeys::ignore)
                                   .required("updated", &KeptZones::updated, json::date_time())
                                   .required("zones", &KeptZones::zones, json::list_of<RaceZone>(zone_record()));
    return record;
}

}  // namespace

Result<KeptZonesMap> read_kept_zones(std::string_view bytes) {
    auto read = json::read_json(bytes, json::map_of<KeptZones>(kept_record()));
    if (!read) return fail(Error(read.error().text()));
    KeptZonesMap kept;
    // insert_or_assign overwrites, which lets the later of two equal ids win; emplace would keep
    // the first.
    for (auto& [id, entry] : *read) kept.insert_or_assign(id, std::move(entry));
    return kept;
}

std::string write_kept_zones_text(const KeptZonesMap& kept) {
    // Written by hand rather than through a document: a post may bring 100 000 points.
    std::string out;
    std::size_t points = 0;
    for (const auto& [id, entry] : kept) {
        for (const auto& zone : entry.zones) points += zone.points.size();
    }
    // An estimate to avoid regrowing the string: 100 000 points reserve 8 000 128 bytes. A longer
    // text still fits, at the cost of a reallocation.
    out.reserve(128 + points * 80);
    const auto text = [&out](std::string_view value) {
        // Texts that are not UTF-8 are written with the replacement character rather than failing.
        out += nlohmann::ordered_json(value).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    };
    out += '{';
    bool first_race = true;
    for (const auto& [id, entry] : kept) {
        // The separator goes before each entry and the flag drops the comma for the first, so none
        // trails the last. Zones and points below do the same.
        out += first_race ? "\n  " : ",\n  ";
        first_race = false;
        text(id);
        out += ": {\n    \"updated\": ";
        text(rfc3339(entry.updated));
        out += ",\n    \"zones\": [";
        bool first_zone = true;
        for (const auto& zone : entry.zones) {
            out += first_zone ? "\n      {\n        \"name\": " : ",\n      {\n        \"name\": ";
            first_zone = false;
            if (zone.name) {
                text(*zone.name);
            } else {
                out += "null";
            }
            out += ",\n        \"points\": [";
            bool first_point = true;
            for (const auto& p : zone.points) {
                out += first_point ? "\n          {\n            \"lat\": " : ",\n          {\n            \"lat\": ";
                first_point = false;
                out += json_number(p.lat);
                out += ",\n            \"lon\": ";
                out += json_number(p.lon);
                out += "\n          }";
            }
            // A flag that is still set means the list was empty, which closes on the same line as
            // "[]". The zones and the outer object follow the same rule, so an empty map gives
            // "{}".
            out += first_point ? "]" : "\n        ]";
            out += "\n      }";
        }
        out += first_zone ? "]" : "\n    ]";
        out += "\n  }";
    }
    out += first_race ? "}" : "\n}";
    return out;
}

// Compares by position and without tolerance: the same zones in another order, or a coordinate off
// by the last digit, count as different.
bool same_zones(const std::vector<boat::RaceZone>& a, const std::vector<boat::RaceZone>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The equal point counts checked here keep the inner loop's index within both lists. A
        // missing name differs from an empty one.
        if (a[i].name != b[i].name || a[i].points.size() != b[i].points.size()) return false;
        for (std::size_t j = 0; j < a[i].points.size(); ++j) {
            if (a[i].points[j].lat != b[i].points[j].lat || a[i].points[j].lon != b[i].points[j].lon) return false;
        }
    }
    return true;
}

}  // namespace mrv::feed
