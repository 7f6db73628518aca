/*
 * Supplies the geometry that the searches need between marks: where a mark lies, where to aim past
 * it, how far the route still runs and which lines are closed. The functions keep no state, and
 * distances along the route rest on the same reference point per mark.
 */
#include "search/route_search.hpp"

#include <cmath>

#include "base/fatal.hpp"
#include "gates/gate_line.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"

namespace mrv::search {
namespace {

constexpr double kAimBeyondNm = 20;

}  // namespace

geometry::LatLonDeg reference_point(const gates::SearchMark& mark) {
    if (const gates::Waypoint* w = std::get_if<gates::Waypoint>(&mark)) return {w->lat, w->lon};
    const gates::GateGroup& g = std::get<gates::GateGroup>(mark);
    // The lines sit behind a pointer, so both null and empty must be ruled out before front() is
    // used.
    expect(g.lines != nullptr && !g.lines->empty(), "route search: a gate group without a line");
    return {g.lines->front().from.lat, g.lines->front().from.lon};
}

geometry::LatLonDeg aim_point(const gates::SearchMark& mark, double lat, double lon, double reference_lon) {
    geometry::LatLonDeg out;
    if (const gates::Waypoint* w = std::get_if<gates::Waypoint>(&mark)) {
        const double theta = geometry::initial_bearing(lat, lon, w->lat, w->lon);
        out = geometry::destination_point(w->lat, w->lon, theta, kAimBeyondNm);
    } else {
        const gates::GateGroup& g = std::get<gates::GateGroup>(mark);
        expect(g.lines != nullptr && !g.lines->empty(), "route search: a gate group without a line");
        const gates::GateLine& line = g.lines->front();
        const double l = geometry::initial_bearing(line.from.lat, line.from.lon, line.to.lat, line.to.lon);
        const double r = geometry::initial_bearing(lat, lon, line.from.lat, line.from.lon);
        const double right = l + 90.0;
        const double left = l - 90.0;
        // Takes the normal closer to the boat's own bearing. For a line running north (0) and a
        // boat west of it (r = 90), right is 90, off by 0, and left is -90, off by 180, so the aim
        // lies east. A tie goes right.
        const double side =
            std::fabs(geometry::wrap180(left - r)) < std::fabs(geometry::wrap180(right - r)) ? left : right;
        out = geometry::destination_point(line.from.lat, line.from.lon, side, kAimBeyondNm);
    }
    out.lon = geometry::wrap_near(out.lon, reference_lon);
    return out;
}

std::vector<double> remaining_distances(std::span<const gates::SearchMark> marks) {
    std::vector<double> legs;
    // Written as j + 1 because size() - 1 would wrap round for an empty list.
    for (std::size_t j = 0; j + 1 < marks.size(); ++j) {
        const geometry::LatLonDeg a = reference_point(marks[j]);
        const geometry::LatLonDeg b = reference_point(marks[j + 1]);
        legs.push_back(geometry::distance_nm(a.lat, a.lon, b.lat, b.lon));
    }
    std::vector<double> out(marks.size(), 0.0);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // Sums the legs from mark i onward: legs of 10 and 20 NM give 30, 20 and 0.
        for (std::size_t j = i; j < legs.size(); ++j) out[i] += legs[j];
    }
    return out;
}

std::vector<gates::GateGroup> leg_obstacles(const std::optional<gates::GateGroup>& passed, const gates::GateGroup* next,
                                            std::span<const gates::GateGroup> start_obstacles) {
    std::vector<gates::GateGroup> out;
    out.reserve(start_obstacles.size() + 2);
    if (passed) out.push_back(*passed);
    if (next != nullptr) out.push_back(*next);
    out.insert(out.end(), start_obstacles.begin(), start_obstacles.end());
    return out;
}

}  // namespace mrv::search
