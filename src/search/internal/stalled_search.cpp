/*
 * Judges a finished search by comparing the closest approach to the mark in the first three
 * quarters of its time with that in the last quarter. Only if the late fronts gained too little is
 * the line from the nearest node tested against land.
 */
#include "search/internal/stalled_search.hpp"

#include <limits>

#include "geometry/geodesy.hpp"

namespace mrv::search {

bool stalled_behind_land(const SearchResult& result, const Leg& leg, const land::LandIndex& land) {
    constexpr double kGain = 1.0;  // NM the late fronts must close to count as still closing
    const std::vector<Isochrone>& isochrones = result.isochrones;
    if (isochrones.size() < 4) return false;
    const double begin = isochrones.front().time;
    const double late = begin + 0.75 * (isochrones.back().time - begin);
    double early_best = std::numeric_limits<double>::infinity();
    double late_best = std::numeric_limits<double>::infinity();
    const PathNode* nearest = nullptr;
    double nearest_d = std::numeric_limits<double>::infinity();
    // Isochrone 0 is left out, so the start itself never counts as an approach.
    for (std::size_t i = 1; i < isochrones.size(); ++i) {
        const bool is_late = isochrones[i].time > late;
        double& best = is_late ? late_best : early_best;
        for (const PathNode& n : isochrones[i].nodes) {
            const double d = geometry::distance_nm(n.lat, n.lon, leg.lat, leg.lon);
            if (d < best) best = d;
            if (d < nearest_d) {
                nearest_d = d;
                nearest = &n;
            }
        }
    }
    // An early best of 12 NM and a late one of 10.9 means still closing; 11.5 goes on to the land
    // test. Late isochrones without nodes leave late_best infinite, which counts as no gain.
    if (nearest == nullptr || late_best < early_best - kGain) return false;
    return land.crosses(nearest->lat, nearest->lon, leg.lat, leg.lon);
}

}  // namespace mrv::search
