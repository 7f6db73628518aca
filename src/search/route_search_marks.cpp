#include "search/route_search.hpp"

#include <cmath>

#include "base/fatal.hpp"
#include "gates/gate_line.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"

namespace mrv::route {
namespace {

constexpr double kAimBeyondNm = 20;

}  // namespace

LatLonDeg reference_point(const SearchMark& mark) {
    if (const Waypoint* w = std::get_if<Waypoint>(&mark)) return {w->lat, w->lon};
    const GateGroup& g = std::get<GateGroup>(mark);
    expect(g.lines != nullptr && !g.lines->empty(), "route search: a gate group without a line");
    return {g.lines->front().from.lat, g.lines->front().from.lon};
}

LatLonDeg aim_point(const SearchMark& mark, double lat, double lon, double reference_lon) {
    LatLonDeg out;
    if (const Waypoint* w = std::get_if<Waypoint>(&mark)) {
        const double theta = initial_bearing(lat, lon, w->lat, w->lon);
        out = destination_point(w->lat, w->lon, theta, kAimBeyondNm);
    } else {
        const GateGroup& g = std::get<GateGroup>(mark);
        expect(g.lines != nullptr && !g.lines->empty(), "route search: a gate group without a line");
        const GateLine& line = g.lines->front();
        const double l = initial_bearing(line.from.lat, line.from.lon, line.to.lat, line.to.lon);
        const double r = initial_bearing(lat, lon, line.from.lat, line.from.lon);
        const double right = l + 90.0;
        const double left = l - 90.0;
        const double side = std::fabs(wrap180(left - r)) < std::fabs(wrap180(right - r)) ? left : right;
        out = destination_point(line.from.lat, line.from.lon, side, kAimBeyondNm);
    }
    out.lon = wrap_near(out.lon, reference_lon);
    return out;
}

std::vector<double> remaining_distances(std::span<const SearchMark> marks) {
    std::vector<double> legs;
    for (std::size_t j = 0; j + 1 < marks.size(); ++j) {
        const LatLonDeg a = reference_point(marks[j]);
        const LatLonDeg b = reference_point(marks[j + 1]);
        legs.push_back(distance_nm(a.lat, a.lon, b.lat, b.lon));
    }
    std::vector<double> out(marks.size(), 0.0);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        for (std::size_t j = i; j < legs.size(); ++j) out[i] += legs[j];
    }
    return out;
}

std::vector<GateGroup> leg_obstacles(const std::optional<GateGroup>& passed, const GateGroup* next,
                                     std::span<const GateGroup> start_obstacles) {
    std::vector<GateGroup> out;
    out.reserve(start_obstacles.size() + 2);
    if (passed) out.push_back(*passed);
    if (next != nullptr) out.push_back(*next);
    out.insert(out.end(), start_obstacles.begin(), start_obstacles.end());
    return out;
}

}  // namespace mrv::route
