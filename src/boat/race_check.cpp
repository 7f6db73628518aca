// The rules a sound race keeps, checked in a fixed order so a race always reports the same
// first fault.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include "base/text_forms.hpp"
#include "base/unicode_trim.hpp"
#include "boat/race.hpp"

namespace mrv::boat {
namespace {

// Plain byte ranges keep the test independent of the locale; uppercase letters and the bytes of
// non-ASCII characters fail.
bool is_id_byte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

// NaN compares false with everything and would slip through the range test alone, so finiteness is
// tested too. The limits themselves pass: latitude 90 is accepted, 90.5 is not.
Result<void> check_place(double lat, double lon, const std::string& label) {
    if (!std::isfinite(lat) || std::fabs(lat) > 90.0) {
        return fail("{}'s latitude {}: \u221290 to 90", label, plain_number(lat));
    }
    if (!std::isfinite(lon) || std::fabs(lon) > 180.0) {
        return fail("{}'s longitude {}: \u2212180 to 180", label, plain_number(lon));
    }
    return {};
}

// Stops at the first bad coordinate. Messages count from 1, so index 0 is "gate 1"; both ends of a
// gate share a label, as do the points of a zone.
Result<void> check_places(const Race& race) {
    if (auto r = check_place(race.start.lat, race.start.lon, "the start"); !r) return r;
    if (auto r = check_place(race.finish.lat, race.finish.lon, "the finish"); !r) return r;
    for (std::size_t i = 0; i < race.waypoints.size(); ++i) {
        const Waypoint& w = race.waypoints[i];
        if (auto r = check_place(w.lat, w.lon, fmt::format("waypoint {}", i + 1)); !r) return r;
    }
    for (std::size_t i = 0; i < race.gates.size(); ++i) {
        const Gate& g = race.gates[i];
        const std::string label = fmt::format("gate {}", i + 1);
        if (auto r = check_place(g.from.lat, g.from.lon, label); !r) return r;
        if (auto r = check_place(g.to.lat, g.to.lon, label); !r) return r;
    }
    for (std::size_t i = 0; i < race.zones.size(); ++i) {
        const std::string label = fmt::format("zone {}", i + 1);
        for (const LatLon& p : race.zones[i].points) {
            if (auto r = check_place(p.lat, p.lon, label); !r) return r;
        }
    }
    for (std::size_t i = 0; i < race.course.size(); ++i) {
        const LatLon& p = race.course[i];
        if (auto r = check_place(p.lat, p.lon, fmt::format("the course's point {}", i + 1)); !r) return r;
    }
    return {};
}

Result<void> check_gates(const Race& race) {
    if (race.gates.empty()) return {};
    // Gates that are not enforced count here as well: a single drawn-only gate already rules out
    // waypoints.
    if (!race.waypoints.empty()) return fail("gates and waypoints: a course with gates goes by them, not by waypoints");
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < race.gates.size(); ++i) {
        const Gate& g = race.gates[i];
        const std::size_t n = i + 1;
        if (g.group == 0) return fail("gate {}'s group {}: 1 or more", n, g.group);
        // Equal groups may follow each other and numbers may be skipped: 1, 1, 3 passes, while 1,
        // 3, 2 fails at gate 3.
        if (g.group < previous) {
            return fail("gate {} of group {} after group {}: the gates go in the order of their groups", n, g.group,
                        previous);
        }
        if (g.from.lat == g.to.lat && g.from.lon == g.to.lon) return fail("gate {}'s two ends are one point", n);
        previous = g.group;
    }
    return {};
}

}  // namespace

Result<void> check_race(const Race& race) {
    // all_of is true for an empty string, so emptiness needs its own test.
    if (race.id.empty() || !std::all_of(race.id.begin(), race.id.end(), is_id_byte)) {
        return fail("the id {}: lowercase letters, digits, - and _", race.id);
    }
    // A name made only of whitespace counts as none.
    if (trim_unicode(race.name).empty()) return fail("no name");
    if (race.boats.empty() && !race.polar_id) return fail("no boat and no polar id");
    // Holds views of the strings in race.boats, which stay in place for the whole call, so no id
    // is copied.
    std::unordered_set<std::string_view> seen;
    for (const std::string& boat : race.boats) {
        if (!seen.insert(boat).second) return fail("the boat {} twice", boat);
    }
    // Places come before gates, so check_gates compares ends already known to be finite.
    if (auto r = check_places(race); !r) return r;
    if (auto r = check_gates(race); !r) return r;
    for (std::size_t i = 0; i < race.zones.size(); ++i) {
        if (race.zones[i].points.size() < 3) return fail("zone {} has fewer than 3 points", i + 1);
    }
    // Without the finiteness test NaN would pass, as it is not below 0. A radius of exactly 0 is
    // accepted.
    if (race.finish_radius && (!std::isfinite(*race.finish_radius) || *race.finish_radius < 0.0)) {
        return fail("the finish's radius {}: nautical miles, 0 or more", plain_number(*race.finish_radius));
    }
    // An end equal to the start is refused too: race_status would go from upcoming straight to
    // finished.
    if (race.end && *race.end <= race.start_time) {
        return fail("the end {} is not after the start {}", utc_seconds_text(*race.end),
                    utc_seconds_text(race.start_time));
    }
    return {};
}

}  // namespace mrv::boat
