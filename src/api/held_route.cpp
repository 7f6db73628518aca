/*
 * Thins a finished search to the fronts worth keeping and holds the resulting routes in a short
 * list shared between requests. build_held_route keeps the whole-hour fronts and the single-node
 * fronts at mark crossings, and rewrites parent indices so that they point into the previous kept
 * front. Route ids come from the clock and a process-wide counter. keep_route and held_route both
 * take routes_lock and keep the list ordered by last use, so the route dropped at the limit is the
 * one unused for longest.
 */
#include "api/held_route.hpp"

#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

#include "gates/gate_lines.hpp"
#include "geometry/bearings.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"
#include "search/route_search.hpp"

namespace mrv::api {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegToRad = 0.017453292519943295;

// Casting a double that is out of range or NaN to an integer is undefined behaviour, so the limits
// are applied first and NaN becomes 0.
std::int32_t saturating_i32(double x) {
    if (std::isnan(x)) return 0;
    if (x <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (x >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(x);
}

struct CellHash {
    std::size_t operator()(const Cell& c) const {
        // Each half goes through uint32 first; a negative column widened directly would fill the
        // upper bits with ones and wipe out the row.
        const auto key = (std::uint64_t(std::uint32_t(c.row)) << 32) | std::uint32_t(c.column);
        return std::hash<std::uint64_t>{}(key);
    }
};

// Times are rounded to the second first, so 7199.6 counts as 7200 and passes, while 7199.4 does
// not.
bool on_whole_hour(double t) {
    const double s = std::round(t);
    return std::isfinite(s) && std::fmod(s, 3600.0) == 0;
}

bool near_crossing(const route::SearchResult& r, double t) {
    for (const route::MarkCrossing& c : r.crossings) {
        if (std::abs(c.time - t) <= 0.001) return true;
    }
    return false;
}

double distance_to(const route::SearchMark& mark, double lat, double lon) {
    if (const auto* w = std::get_if<route::Waypoint>(&mark)) return route::distance_nm(lat, lon, w->lat, w->lon);
    return route::gate_group_distance(std::get<route::GateGroup>(mark), lat, lon);
}

// The fresh flags of a whole-hour front before its states enter the table.
std::vector<std::uint8_t> fresh_flags(const route::Isochrone& front,
                                      const std::unordered_map<Cell, double, CellHash>& first_reach) {
    std::vector<std::uint8_t> fresh(front.nodes.size(), 1);
    for (std::size_t i = 0; i < front.nodes.size(); ++i) {
        const Cell c = cell_of(front.nodes[i].lat, front.nodes[i].lon);
        // A node is stale when its own cell or one of the eight around it was first reached at
        // least an hour before this front: for a front at 7200, a first reach at 3600 makes it
        // stale and 3601 does not. The break leaves only the inner loop, so the outer condition
        // tests the flag too.
        for (std::int64_t dr = -1; dr <= 1 && fresh[i]; ++dr) {
            for (std::int64_t dc = -1; dc <= 1; ++dc) {
                // The sum is made in doubles because a row or column already at the int32 limit
                // would overflow.
                const Cell n{saturating_i32(double(c.row) + double(dr)), saturating_i32(double(c.column) + double(dc))};
                const auto it = first_reach.find(n);
                if (it != first_reach.end() && it->second <= front.time - 3600) {
                    fresh[i] = 0;
                    break;
                }
            }
        }
    }
    return fresh;
}

}  // namespace

// A cell spans 1/30 degree of latitude, and the cosine keeps its width about the same on the
// ground: latitude 60, longitude 10.01 gives row 1800, column 150. Floor, unlike truncation, keeps
// -0.01 (row -1) apart from 0.01 (row 0).
Cell cell_of(double lat, double lon) {
    const double wrapped = route::wrap180(lon);
    return {saturating_i32(std::floor(lat * 30)), saturating_i32(std::floor(std::cos(lat * kDegToRad) * wrapped * 30))};
}

HeldFronts build_held_route(const route::SearchResult& result, std::span<const route::SearchMark> marks) {
    HeldFronts out;
    const auto& fronts = result.isochrones;
    // Without a start node there is nothing to measure from, so the result stays empty. The start
    // front itself is kept only as these coordinates, not as an isochrone.
    if (fronts.empty() || fronts.front().nodes.empty()) return out;
    out.start_lat = fronts.front().nodes.front().lat;
    out.start_lon = fronts.front().nodes.front().lon;

    const std::vector<double> rest = route::remaining_distances(marks);
    // One node with a nonzero leg is enough to trust the nodes' own counts for the whole result;
    // otherwise marks passed are counted from the crossing times.
    bool own_counts = false;
    for (const route::Isochrone& f : fronts) {
        for (const route::PathNode& n : f.nodes) own_counts = own_counts || n.leg != 0;
    }

    // Fresh flags of every whole-hour front, from the table of first reach built front by front.
    std::vector<std::vector<std::uint8_t>> fresh(fronts.size());
    // try_emplace never overwrites, so a cell keeps the time of the first front that entered it.
    // Flags are computed before the front's own nodes go in, and skipped fronts are entered as
    // well.
    std::unordered_map<Cell, double, CellHash> first_reach;
    for (std::size_t k = 0; k < fronts.size(); ++k) {
        if (k >= 1 && on_whole_hour(fronts[k].time)) fresh[k] = fresh_flags(fronts[k], first_reach);
        for (const route::PathNode& n : fronts[k].nodes) first_reach.try_emplace(cell_of(n.lat, n.lon), fronts[k].time);
    }

    // For each front, the index of each of its nodes' ancestor in the last held front (or the
    // start front), carried across the skipped fronts.
    std::vector<std::uint32_t> ancestor(fronts.front().nodes.size());
    for (std::size_t i = 0; i < ancestor.size(); ++i) ancestor[i] = std::uint32_t(i);
    bool held_any = false;
    for (std::size_t k = 1; k < fronts.size(); ++k) {
        const route::Isochrone& f = fronts[k];
        std::vector<std::uint32_t> mine(f.nodes.size());
        for (std::size_t i = 0; i < f.nodes.size(); ++i) {
            const std::uint32_t p = f.nodes[i].parent;
            // If node 4 here has parent 3 in the front before, and that parent's ancestor is 5,
            // node 4 gets 5. A parent outside the front before becomes kNoParent.
            mine[i] = p < ancestor.size() ? ancestor[p] : route::kNoParent;
        }
        const bool gate = f.nodes.size() == 1 && near_crossing(result, f.time);
        if (!gate && !on_whole_hour(f.time)) {
            // A skipped front still passes its ancestors on; otherwise the next front's parents
            // would be looked up in the wrong table.
            ancestor = std::move(mine);
            continue;
        }
        std::size_t front_count = 0;
        if (!own_counts) {
            for (const route::MarkCrossing& c : result.crossings) front_count += c.time <= f.time + 0.001 ? 1 : 0;
        }
        HeldIsochrone held{.states = {}, .time = f.time, .gate = gate};
        held.states.reserve(f.nodes.size());
        for (std::size_t i = 0; i < f.nodes.size(); ++i) {
            const route::PathNode& n = f.nodes[i];
            HeldState s;
            s.lat = float(n.lat);
            s.lon = float(n.lon);
            // For the first held front the ancestors index the start front, which is not in the
            // output, so its states get -1.
            s.parent = held_any && mine[i] != route::kNoParent ? std::int32_t(mine[i]) : -1;
            s.heading = n.order_heading;
            s.twa = float(n.order_twa);
            s.speed = n.speed;
            s.twd = n.twd;
            s.tws = n.tws;
            s.stamina = n.stamina;
            s.penalty = n.penalty_left;
            s.sail = n.sail;
            s.tack = n.tack ? 1 : 0;
            s.left = float(kNaN);
            s.away = float(kNaN);
            if (!marks.empty()) {
                const std::size_t count = own_counts ? n.leg : front_count;
                // The count of marks passed is also the index of the next mark; once all are
                // passed it is held at the last one.
                const std::size_t m = std::min(count, marks.size() - 1);
                s.left = float(distance_to(marks[m], n.lat, n.lon) + rest[m]);
                const route::LatLonDeg target = route::reference_point(marks[m]);
                const route::LatLonDeg origin =
                    m == 0 ? route::LatLonDeg{out.start_lat, out.start_lon} : route::reference_point(marks[m - 1]);
                // Wrapping keeps the difference small across north: bearings 350 and 10 differ by
                // -20, not 340.
                const double off =
                    route::wrap180(route::initial_bearing(origin.lat, origin.lon, n.lat, n.lon) -
                                   route::initial_bearing(origin.lat, origin.lon, target.lat, target.lon));
                // The 45 degree test is made from the start of the current leg, but the distance
                // is from the start of the route. Outside that sector `away` stays NaN.
                if (std::abs(off) <= 45) s.away = float(route::distance_nm(out.start_lat, out.start_lon, n.lat, n.lon));
            }
            // A gate's single node is always fresh. The flags are empty for fronts off the whole
            // hour, which get this far only as gates.
            s.fresh = gate || fresh[k].empty() ? 1 : fresh[k][i];
            held.states.push_back(s);
        }
        out.isochrones.push_back(std::move(held));
        held_any = true;
        // From here on this front is the last held one, so its nodes become their own ancestors.
        for (std::size_t i = 0; i < mine.size(); ++i) mine[i] = std::uint32_t(i);
        ancestor = std::move(mine);
    }
    return out;
}

// Calls in the same nanosecond still differ: the multiplier is odd, so distinct counter values
// give distinct products in 64 bits. A first call with 1 gives 0000000000020000.
std::string make_route_id(std::uint64_t nanoseconds) {
    static std::atomic<std::uint64_t> sequence{0};
    const std::uint64_t s = sequence.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t id = std::rotl(nanoseconds, 17) ^ (s * 0x9E3779B97F4A7C15ull);
    return fmt::format("{:016x}", id);
}

std::string new_route_id() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A clock set before 1970 gives a negative count, taken as 0; the counter still tells the ids
    // apart.
    return make_route_id(ns < 0 ? 0 : std::uint64_t(ns));
}

void keep_route(ApiState& state, std::shared_ptr<const HeldRoute> route) {
    // Declared ahead of the locked block so that it outlives the lock.
    HeldRoutes dropped;
    {
        auto lock = state.routes_lock.lock();
        state.routes.push_front(std::move(route));
        while (state.routes.size() > kHeldRoutes) {
            dropped.push_back(std::move(state.routes.back()));
            state.routes.pop_back();
        }
    }
    // The dropped routes are freed here, outside the lock.
}

ApiResult<std::shared_ptr<const HeldRoute>> held_route(ApiState& state, std::string_view id) {
    auto lock = state.routes_lock.lock();
    for (auto it = state.routes.begin(); it != state.routes.end(); ++it) {
        if ((*it)->id != id) continue;
        // The pointer is copied before the erase destroys the list's own. The caller's share keeps
        // the route alive even if it is dropped from the list later.
        std::shared_ptr<const HeldRoute> found = *it;
        state.routes.erase(it);
        state.routes.push_front(found);
        return found;
    }
    return std::unexpected(
        not_found("this route is no longer held (mrv-api restarted, or routed many times since): route again"));
}

}  // namespace mrv::api
