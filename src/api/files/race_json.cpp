/*
 * Builds the JSON object of one race from the race, the source of its zones, the boat rules and
 * the current time. Small helpers write the nested places, gates, waypoints and zones, and
 * race_json puts them together. Keys appear in the order they are assigned, because ordered_json
 * keeps insertion order, so moving a line changes the answer.
 */
#include "api/files/race_json.hpp"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace mrv::api {

namespace {

using Json = nlohmann::ordered_json;

// None becomes null, so the key is present either way.
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json place_json(const boat::LatLon& p) {
    Json out = Json::object();
    out["lat"] = p.lat;
    out["lon"] = p.lon;
    return out;
}

Json gate_json(const boat::Gate& gate) {
    Json out = Json::object();
    out["group"] = gate.group;
    out["name"] = optional_text(gate.name);
    out["from"] = place_json(gate.from);
    out["to"] = place_json(gate.to);
    out["side"] = std::string(boat::side_text(gate.side));
    out["display"] = optional_text(gate.display);
    out["enforced"] = gate.enforced;
    out["rhumb"] = gate.rhumb;
    return out;
}

// Unlike a gate or a zone, a waypoint without a name has no "name" key at all.
Json waypoint_json(const boat::Waypoint& waypoint) {
    Json out = Json::object();
    if (waypoint.name) out["name"] = *waypoint.name;
    out["lat"] = waypoint.lat;
    out["lon"] = waypoint.lon;
    return out;
}

Json zone_json(const boat::RaceZone& zone) {
    Json out = Json::object();
    out["name"] = optional_text(zone.name);
    Json points = Json::array();
    for (const auto& p : zone.points) points.push_back(place_json(p));
    out["points"] = std::move(points);
    return out;
}

}  // namespace

std::vector<std::string> missing_boats(std::span<const std::string> boats, const boat::Rules& rules) {
    std::vector<std::string> missing;
    for (const auto& id : boats) {
        if (!boat::boat_by_id(rules, id)) missing.push_back(id);
    }
    return missing;
}

// Scales, rounds and scales back: 12.25 gives 122.5, then 123, then 12.3. The finite test keeps
// NaN and infinity, which JSON cannot hold, out of the answer.
std::optional<double> course_nm_tenths(const boat::Race& race) {
    const double tenths = std::round(boat::course_nm(race) * 10) / 10;
    if (!std::isfinite(tenths)) return std::nullopt;
    return tenths;
}

Json race_json(const boat::Race& race, const ZonesSource& zones, const boat::Rules& rules, Instant now) {
    Json out = Json::object();
    out["id"] = race.id;
    out["name"] = race.name;
    out["boats"] = race.boats;
    std::vector<std::string> missing = missing_boats(race.boats, rules);
    // With no boats there are no ids to look up and missing_boats returns an empty list, which
    // would read as nothing missing. One descriptive text takes its place, so entries of "missing"
    // are not always boat ids.
    if (race.boats.empty()) {
        missing = {race.polar_id ? fmt::format("the boat of polar id {}", *race.polar_id) : "the boat of polar id "};
    }
    out["missing"] = std::move(missing);
    out["polarId"] = race.polar_id ? Json(*race.polar_id) : Json(nullptr);
    Json start = place_json(race.start);
    // The start is a place with a time added, just as the finish below is a place with an optional
    // radius.
    start["time"] = rfc3339(race.start_time);
    out["start"] = std::move(start);
    Json finish = place_json(race.finish);
    if (race.finish_radius) finish["radiusNm"] = *race.finish_radius;
    out["finish"] = std::move(finish);
    Json waypoints = Json::array();
    for (const auto& w : race.waypoints) waypoints.push_back(waypoint_json(w));
    out["waypoints"] = std::move(waypoints);
    Json gates = Json::array();
    for (const auto& g : race.gates) gates.push_back(gate_json(g));
    out["gates"] = std::move(gates);
    Json zone_list = Json::array();
    for (const auto& z : race.zones) zone_list.push_back(zone_json(z));
    out["zones"] = std::move(zone_list);
    Json course = Json::array();
    for (const auto& p : race.course) course.push_back(place_json(p));
    out["course"] = std::move(course);
    out["zonesFrom"] = optional_text(zones.from);
    out["zonesUpdated"] = zones.updated ? Json(rfc3339(*zones.updated)) : Json(nullptr);
    out["end"] = race.end ? Json(rfc3339(*race.end)) : Json(nullptr);
    // The status depends on the `now` passed in, so races written with the same `now` are judged
    // at one moment.
    out["status"] = std::string(boat::race_status_text(boat::race_status(race, now)));
    const auto nm = course_nm_tenths(race);
    out["courseNm"] = nm ? Json(*nm) : Json(nullptr);
    out["windGrid"] = optional_text(race.wind_grid);
    return out;
}

}  // namespace mrv::api
