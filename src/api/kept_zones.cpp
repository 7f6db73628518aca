/*
 * Reads and writes the map of kept zones as JSON, and compares two zone lists. Three nested
 * records describe the format, from point to zone to entry, and the reader applies them under a
 * map keyed by id. The writer builds the same shape by hand, so a key changed in a record must be
 * changed in write_kept_zones_text too.
 */
#include "api/kept_zones.hpp"

#include <nlohmann/json.hpp>

#include "base/json_reader.hpp"

namespace mrv::api {

namespace {

using boat::LatLon;
using boat::RaceZone;

// A static local is built once, on the first call, even when threads race. The same holds for the
// two records below, which build on each other. Unknown keys are ignored, so a file with extra
// fields still reads.
const json::Record<LatLon>& point_record() {
    static const auto record = json::Record<LatLon>("LatLon", json::UnknownKeys::ignore)
                                   .required("lat", &LatLon::lat, json::number())
                                   .required("lon", &LatLon::lon, json::number());
    return record;
}

const json::Record<RaceZone>& zone_record() {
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
    // One malformed entry fails the whole read; no partial map is returned.
    if (!read) return fail(Error(read.error().text()));
    KeptZonesMap kept;
    for (auto& [id, entry] : *read) kept.insert_or_assign(id, std::move(entry));
    return kept;
}

std::string write_kept_zones_text(const KeptZonesMap& kept) {
    // The ordered form keeps keys in insertion order, so `updated` comes before `zones` in the
    // text instead of being sorted by name.
    nlohmann::ordered_json top = nlohmann::ordered_json::object();
    for (const auto& [id, entry] : kept) {
        nlohmann::ordered_json zones = nlohmann::ordered_json::array();
        for (const auto& zone : entry.zones) {
            nlohmann::ordered_json points = nlohmann::ordered_json::array();
            // A braced list of pairs that each start with a string becomes a JSON object, not an
            // array of arrays.
            for (const auto& p : zone.points) points.push_back({{"lat", p.lat}, {"lon", p.lon}});
            nlohmann::ordered_json z = nlohmann::ordered_json::object();
            z["name"] = zone.name ? nlohmann::ordered_json(*zone.name) : nlohmann::ordered_json(nullptr);
            z["points"] = std::move(points);
            zones.push_back(std::move(z));
        }
        nlohmann::ordered_json value = nlohmann::ordered_json::object();
        value["updated"] = rfc3339(entry.updated);
        value["zones"] = std::move(zones);
        top[id] = std::move(value);
    }
    // Texts that are not UTF-8 are written with the replacement character rather than failing.
    return top.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Order counts: the same zones or points listed differently are not the same. Coordinates are
// compared exactly, so a NaN makes a list differ even from itself, and a missing name differs from
// an empty one.
bool same_zones(const std::vector<boat::RaceZone>& a, const std::vector<boat::RaceZone>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].points.size() != b[i].points.size()) return false;
        for (std::size_t j = 0; j < a[i].points.size(); ++j) {
            if (a[i].points[j].lat != b[i].points[j].lat || a[i].points[j].lon != b[i].points[j].lon) return false;
        }
    }
    return true;
}

}  // namespace mrv::api
