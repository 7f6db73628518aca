/*
 * Answers questions about a race value: which gate groups count, which marks its course goes by,
 * how long it is and where it stands at a given time. Each walk over the gates passes over those
 * that are not enforced, so drawn-only gates change neither route nor length. Without a usable
 * drawn course, course_nm builds its line from course_by_marks, which in turn goes by gate_groups.
 * The functions only read the race and share no state.
 */
#include "boat/race.hpp"
#include "geometry/geodesy.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mrv::boat {
namespace {

// Twice the earth's radius of the game's course lengths: 6 371 000 m over 1 852 m.
constexpr double kCourseEarthDiameterNm = 6880.129589632829;

// Haversine formula. Two points on the equator 90 degrees apart give h = 0.5, an arcsine of pi/4
// and so about 5 403.6 NM.
double course_leg_nm(const LatLon& a, const LatLon& b) {
    constexpr double rad = geometry::kDegToRad;
    const double phi1 = a.lat * rad;
    const double phi2 = b.lat * rad;
    const double dphi = std::sin((phi2 - phi1) / 2.0);
    // Longitude differences are taken as they are: the game draws its course that way.
    const double dlam = std::sin((b.lon * rad - a.lon * rad) / 2.0);
    const double h = dphi * dphi + std::cos(phi1) * std::cos(phi2) * (dlam * dlam);
    // Rounding can lift h a hair above 1 for opposite points of the globe, where asin would return
    // NaN; hence the cap.
    return kCourseEarthDiameterNm * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace

bool is_sound_place(const LatLon& p) {
    return std::isfinite(p.lat) && std::isfinite(p.lon) && std::fabs(p.lat) <= 90.0 && std::fabs(p.lon) <= 180.0;
}

std::string_view side_text(Side side) {
    switch (side) {
        case Side::port: return "port";
        case Side::starboard: return "starboard";
        case Side::any: break;
    }
    return "any";
}

std::string_view race_status_text(RaceStatus status) {
    switch (status) {
        case RaceStatus::running: return "running";
        case RaceStatus::upcoming: return "upcoming";
        case RaceStatus::finished: break;
    }
    return "finished";
}

std::vector<std::uint32_t> gate_groups(const Race& race) {
    std::vector<std::uint32_t> groups;
    for (const Gate& g : race.gates) {
        if (g.enforced) groups.push_back(g.group);
    }
    // unique only drops equal neighbours, so the sort must come first: 2, 1, 2 becomes 1, 2, 2 and
    // then 1, 2.
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}

std::optional<std::uint32_t> last_gate_group(const Race& race) {
    // Tests presence, not size: a radius of 0 still makes the finish a circle.
    if (race.finish_radius) return std::nullopt;
    std::optional<std::uint32_t> last;
    for (const Gate& g : race.gates) {
        if (g.enforced && (!last || g.group > *last)) last = g.group;
    }
    return last;
}

std::vector<const Gate*> gates_of_group(const Race& race, std::uint32_t group) {
    std::vector<const Gate*> out;
    for (const Gate& g : race.gates) {
        if (g.enforced && g.group == group) out.push_back(&g);
    }
    return out;
}

std::vector<LatLon> course_by_marks(const Race& race) {
    std::vector<LatLon> marks;
    const std::vector<std::uint32_t> groups = gate_groups(race);
    if (groups.empty()) {
        for (const Waypoint& w : race.waypoints) marks.push_back({w.lat, w.lon});
        return marks;
    }
    for (std::uint32_t group : groups) {
        const auto first = std::find_if(race.gates.begin(), race.gates.end(),
                                        [&](const Gate& g) { return g.enforced && g.group == group; });
        // The search cannot miss, since gate_groups took each group from an enforced gate of this
        // same list.
        marks.push_back(first->from);
    }
    return marks;
}

double course_nm(const Race& race) {
    std::vector<LatLon> line;
    if (race.course.size() >= 2) {
        line = race.course;
    } else {
        line.push_back(race.start);
        const std::vector<LatLon> marks = course_by_marks(race);
        line.insert(line.end(), marks.begin(), marks.end());
        line.push_back(race.finish);
    }
    double total = 0.0;
    for (std::size_t i = 1; i < line.size(); ++i) total += course_leg_nm(line[i - 1], line[i]);
    return total;
}

RaceStatus race_status(const Race& race, Instant now) {
    // Tested before the start, because a time past the end is also past the start.
    if (race.end && now >= *race.end) return RaceStatus::finished;
    if (now >= race.start_time) return RaceStatus::running;
    return RaceStatus::upcoming;
}

}  // namespace mrv::boat
