/*
 * Tests whether a gate's open water falls outside a leg's fan, and picks the quickest of several
 * searches by one total order of durations.
 */
#include "search/internal/subsearch.hpp"

#include <cmath>

#include "base/total_order.hpp"
#include "geometry/bearings.hpp"
#include "geometry/wrap.hpp"

namespace mrv::search {

bool outside_fan(std::span<const boat::LatLon> positions, const gates::OpenWater& water, double origin_lat,
                 double origin_lon, double reference_lon, double reference_bearing, const SearchSettings& settings) {
    for (const boat::LatLon& p : positions) {
        if (!water.open(p.lat, p.lon)) continue;
        const double lon = geometry::wrap_near(p.lon, reference_lon);
        const double bearing = geometry::initial_bearing(origin_lat, origin_lon, p.lat, lon);
        // Wrapping the difference lets the fan span north: bearing 350 against reference 10 gives
        // -20, not 340.
        const double off = geometry::wrap180(bearing - reference_bearing);
        // A point exactly on the fan's edge counts as inside; the negated test makes a bearing
        // that is not a number count as outside.
        if (!(settings.fan >= std::fabs(off))) return true;
    }
    return false;
}

bool shorter_than(double duration, const SearchResult& best) {
    return total_order_key(duration) < total_order_key(best.end_time - best.start_time);
}

const SearchResult* best_subsearch(std::span<const std::optional<SearchResult>> results, const SearchResult* best) {
    for (const std::optional<SearchResult>& r : results) {
        if (!r) continue;
        // The pointer aims into `results`, so that storage must outlive its use.
        if (best == nullptr || shorter_than(r->end_time - r->start_time, *best)) best = &*r;
    }
    return best;
}

}  // namespace mrv::search
