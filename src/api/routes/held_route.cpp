/*
 * Condenses a finished search into the fronts worth keeping and manages the short list of routes
 * held. Cells are computed for every front and entered in one first-reach table, parents are
 * relinked across the skipped fronts, and the chosen fronts are then narrowed in parallel. The
 * relinking and the table depend on the fronts' order and run serially. The held list is ordered
 * by latest use, and both functions that touch it take the routes lock.
 */
#include "api/routes/held_route.hpp"

#include <atomic>
#include <bit>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include "gates/gate_lines.hpp"
#include "geometry/bearings.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"
#include "search/route_search.hpp"

namespace mrv::api {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Clamps before casting, because converting a double outside the integer's range is undefined: 3e9
// becomes 2147483647, and NaN becomes 0.
std::int32_t saturating_i32(double x) {
    if (std::isnan(x)) return 0;
    if (x <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (x >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(x);
}

// The instant each cell was first reached: open addressing over the packed cell, grown at half
// full. A route's fronts put millions of states in it, most on cells already there.
class FirstReach {
public:
    // The size must stay a power of two, since the probe mask and the shift in slot() rely on it.
    FirstReach() : keys_(std::size_t(1) << 16), times_(keys_.size(), kNaN) {}

    // Keeps the earlier instant: the first one entered.
    void enter(Cell c, double t) {
        // A NaN time is what marks a slot as free, so `t` itself must not be NaN.
        const std::uint64_t key = pack(c);
        std::size_t i = slot(key);
        while (!std::isnan(times_[i])) {
            if (keys_[i] == key) return;
            i = (i + 1) & (keys_.size() - 1);
        }
        keys_[i] = key;
        times_[i] = t;
        // Growing past half full guarantees a free slot, without which the probing loops would not
        // end. With 65536 slots, the 32769th cell triggers it.
        if (++count_ * 2 > keys_.size()) grow();
    }

    // The instant, or NaN when the cell was never reached.
    [[nodiscard]] double at(Cell c) const {
        const std::uint64_t key = pack(c);
        for (std::size_t i = slot(key); !std::isnan(times_[i]); i = (i + 1) & (keys_.size() - 1)) {
            if (keys_[i] == key) return times_[i];
        }
        return kNaN;
    }

private:
    // The casts through 32 unsigned bits stop a negative column from spreading its sign into the
    // row: row 1, column -1 packs to 0x00000001FFFFFFFF.
    static std::uint64_t pack(Cell c) { return (std::uint64_t(std::uint32_t(c.row)) << 32) | std::uint32_t(c.column); }
    [[nodiscard]] std::size_t slot(std::uint64_t key) const {
        // Takes the top bits of the product, as many as the table size needs: 65536 slots shift by
        // 48 and leave 16 bits.
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(keys_.size())));
    }
    void grow() {
        std::vector<std::uint64_t> keys(keys_.size() * 2);
        std::vector<double> times(keys.size(), kNaN);
        // After the swaps the members are the new, empty arrays and the locals hold the old
        // entries. slot() now works with the new size, so every entry needs a new place.
        std::swap(keys, keys_);
        std::swap(times, times_);
        count_ = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (std::isnan(times[i])) continue;
            // The old keys are all different, so only a free slot is looked for and no key is
            // compared.
            std::size_t j = slot(keys[i]);
            while (!std::isnan(times_[j])) j = (j + 1) & (keys_.size() - 1);
            keys_[j] = keys[i];
            times_[j] = times[i];
            ++count_;
        }
    }

    // Declared before `times_`, because the constructor sizes `times_` from `keys_`.
    std::vector<std::uint64_t> keys_;
    std::vector<double> times_;
    std::size_t count_ = 0;
};

bool on_whole_hour(double t) {
    // Rounded to the second first, so 7199.6 counts as 7200. NaN and infinities are refused.
    const double s = std::round(t);
    return std::isfinite(s) && std::fmod(s, 3600.0) == 0;
}

bool near_crossing(const search::SearchResult& r, double t) {
    for (const search::MarkCrossing& c : r.crossings) {
        if (std::abs(c.time - t) <= 0.001) return true;
    }
    return false;
}

double distance_to(const gates::SearchMark& mark, double lat, double lon) {
    if (const auto* w = std::get_if<gates::Waypoint>(&mark)) return geometry::distance_nm(lat, lon, w->lat, w->lon);
    // A mark that is not a waypoint must be a gate group; std::get would throw on another kind.
    return gates::gate_group_distance(std::get<gates::GateGroup>(mark), lat, lon);
}

// Whether no cell around the state's was first reached an hour or more before the front. The
// table holds every front's cells: a cell first reached at or after this front's own time can
// never count, so the table's later entries change nothing.
std::uint8_t fresh_at(const FirstReach& first_reach, Cell c, double front_time) {
    for (std::int64_t dr = -1; dr <= 1; ++dr) {
        for (std::int64_t dc = -1; dc <= 1; ++dc) {
            // Added as doubles and clamped, so a cell at the integer limit cannot overflow.
            const Cell n{saturating_i32(double(c.row) + double(dr)), saturating_i32(double(c.column) + double(dc))};
            // An unreached cell gives NaN, which compares false and so never counts. For a front
            // at 10800, a cell reached at 7200 makes the state stale, one reached at 7201 does
            // not.
            if (first_reach.at(n) <= front_time - 3600) return 0;
        }
    }
    return 1;
}

// A leg's line, which a held state's bearing from its origin is measured off: from the previous
// mark's reference point (the start for the first leg) to its mark's.
struct LegAxis {
    geometry::LatLonDeg origin;
    double bearing = 0;
};

// Entry m belongs to marks[m]; build_held_route reads both with the same index.
std::vector<LegAxis> leg_axes(std::span<const gates::SearchMark> marks, geometry::LatLonDeg start) {
    std::vector<LegAxis> axes;
    axes.reserve(marks.size());
    for (std::size_t m = 0; m < marks.size(); ++m) {
        const geometry::LatLonDeg target = search::reference_point(marks[m]);
        const geometry::LatLonDeg origin = m == 0 ? start : search::reference_point(marks[m - 1]);
        axes.push_back({origin, geometry::initial_bearing(origin.lat, origin.lon, target.lat, target.lon)});
    }
    return axes;
}

// A front chosen to be held, with each state's parent in the previous held front.
struct Pick {
    std::size_t front = 0;
    bool gate = false;
    std::vector<std::int32_t> parents;
};

}  // namespace

Cell cell_of(double lat, double lon) {
    const double wrapped = geometry::wrap180(lon);
    // Thirty cells to a degree make each 2 minutes of arc high, and the cosine keeps them about as
    // wide. Latitude 60, longitude 10.1 gives row 1800, column 151. Floor, not truncation, keeps
    // the cells either side of zero apart.
    return {saturating_i32(std::floor(lat * 30)),
            saturating_i32(std::floor(std::cos(lat * geometry::kDegToRad) * wrapped * 30))};
}

HeldFronts build_held_route(const search::SearchResult& result, std::span<const gates::SearchMark> marks) {
    HeldFronts out;
    const auto& fronts = result.isochrones;
    // Without a first state there is no start position, so the result stays empty.
    if (fronts.empty() || fronts.front().nodes.empty()) return out;
    out.start_lat = fronts.front().nodes.front().lat;
    out.start_lon = fronts.front().nodes.front().lon;

    const std::vector<double> rest = search::remaining_distances(marks);
    const std::vector<LegAxis> axes = leg_axes(marks, {out.start_lat, out.start_lon});
    // Tells whether the search recorded legs on its states. If every leg is 0, the marks passed
    // are counted from the crossings instead.
    bool own_counts = false;
    for (const search::Isochrone& f : fronts) {
        for (const search::PathNode& n : f.nodes) own_counts = own_counts || n.leg != 0;
    }

    // The cells of every front, then the instant each cell was first reached.
    std::vector<std::vector<Cell>> cells(fronts.size());
    // Each task fills only its own entry of `cells`, so no lock is needed.
    tbb::parallel_for(std::size_t(0), fronts.size(), [&](std::size_t k) {
        cells[k].reserve(fronts[k].nodes.size());
        for (const search::PathNode& n : fronts[k].nodes) cells[k].push_back(cell_of(n.lat, n.lon));
    });
    FirstReach first_reach;
    // Kept serial and in front order: enter() keeps the first instant it is given, which is the
    // earliest only if the fronts come in time order.
    for (std::size_t k = 0; k < fronts.size(); ++k) {
        for (const Cell& c : cells[k]) first_reach.enter(c, fronts[k].time);
    }

    // The held fronts, each state's parent followed back through the skipped fronts to the
    // previously held one (-1 while none is held yet).
    std::vector<Pick> picks;
    // For each state of the previous front, `ancestor` holds its index in the last held front. Say
    // state 4 of a skipped front has parent 2 in a held one: it passes on 2, and a state of the
    // next held front whose parent is 4 gets parent 2.
    std::vector<std::uint32_t> ancestor(fronts.front().nodes.size());
    for (std::size_t i = 0; i < ancestor.size(); ++i) ancestor[i] = std::uint32_t(i);
    for (std::size_t k = 1; k < fronts.size(); ++k) {
        const search::Isochrone& f = fronts[k];
        std::vector<std::uint32_t> mine(f.nodes.size());
        for (std::size_t i = 0; i < f.nodes.size(); ++i) {
            const std::uint32_t p = f.nodes[i].parent;
            // A parent index outside the previous front is not looked up; the state has no
            // ancestor and ends with parent -1.
            mine[i] = p < ancestor.size() ? ancestor[p] : search::kNoParent;
        }
        // A crossing on a whole hour is still marked as a gate, and the questions by time then
        // pass over that front.
        const bool gate = f.nodes.size() == 1 && near_crossing(result, f.time);
        if (!gate && !on_whole_hour(f.time)) {
            ancestor = std::move(mine);
            continue;
        }
        Pick pick{.front = k, .gate = gate, .parents = std::vector<std::int32_t>(f.nodes.size(), -1)};
        if (!picks.empty()) {
            for (std::size_t i = 0; i < mine.size(); ++i) {
                if (mine[i] != search::kNoParent) pick.parents[i] = std::int32_t(mine[i]);
            }
        }
        picks.push_back(std::move(pick));
        // From here on this front is the one to point at, so each state becomes its own ancestor.
        // This must follow the copying of the parents above.
        for (std::size_t i = 0; i < mine.size(); ++i) mine[i] = std::uint32_t(i);
        ancestor = std::move(mine);
    }

    // Sized beforehand so that each task writes its own element and nothing is reallocated under
    // the others.
    out.isochrones.resize(picks.size());
    tbb::parallel_for(std::size_t(0), picks.size(), [&](std::size_t h) {
        const Pick& pick = picks[h];
        const search::Isochrone& f = fronts[pick.front];
        std::size_t front_count = 0;
        if (!own_counts) {
            // The tolerance counts a crossing at the front's own time, so a gate front is already
            // measured towards the next mark.
            for (const search::MarkCrossing& c : result.crossings) front_count += c.time <= f.time + 0.001 ? 1 : 0;
        }
        HeldIsochrone& held = out.isochrones[h];
        held.time = f.time;
        held.gate = pick.gate;
        held.states.reserve(f.nodes.size());
        for (std::size_t i = 0; i < f.nodes.size(); ++i) {
            const search::PathNode& n = f.nodes[i];
            HeldState s;
            s.lat = float(n.lat);
            s.lon = float(n.lon);
            s.parent = pick.parents[i];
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
                // After the last crossing the count equals the number of marks, so it is held at
                // the last one: 3 passed of 3 gives index 2.
                const std::size_t m = std::min(count, marks.size() - 1);
                s.left = float(distance_to(marks[m], n.lat, n.lon) + rest[m]);
                const LegAxis& axis = axes[m];
                // Wrapped so that north is no seam: a bearing of 10 against a line of 350 is 20
                // degrees off, not -340.
                const double off = geometry::wrap180(
                    geometry::initial_bearing(axis.origin.lat, axis.origin.lon, n.lat, n.lon) - axis.bearing);
                // The angle is taken at the leg's origin, but `away` is the distance from the
                // route's start, on later legs too.
                if (std::abs(off) <= 45)
                    s.away = float(geometry::distance_nm(out.start_lat, out.start_lon, n.lat, n.lon));
            }
            // A gate front off the hour is not tested and its states count as fresh.
            s.fresh = on_whole_hour(f.time) ? fresh_at(first_reach, cells[pick.front][i], f.time) : 1;
            held.states.push_back(s);
        }
    });
    return out;
}

std::string make_route_id(std::uint64_t nanoseconds) {
    static std::atomic<std::uint64_t> sequence{0};
    const std::uint64_t s = sequence.fetch_add(1, std::memory_order_relaxed);
    // The multiplier is odd, so different sequence numbers give different products, and two calls
    // in the same nanosecond get different ids. The first call has sequence 0 and yields the
    // rotated clock alone: 1 gives 0000000000020000.
    const std::uint64_t id = std::rotl(nanoseconds, 17) ^ (s * 0x9E3779B97F4A7C15ull);
    return fmt::format("{:016x}", id);
}

std::string new_route_id() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A clock before 1970 is taken as 0, leaving the sequence to tell the ids apart.
    return make_route_id(ns < 0 ? 0 : std::uint64_t(ns));
}

void keep_route(RouteStore& routes, std::shared_ptr<const HeldRoute> route) {
    // Declared outside the locked block so that it outlives the lock. A dropped route that a
    // request still uses lives on through that request's shared pointer.
    HeldRoutes dropped;
    {
        auto lock = routes.routes_lock.lock();
        routes.held.push_front(std::move(route));
        while (routes.held.size() > kHeldRoutes) {
            dropped.push_back(std::move(routes.held.back()));
            routes.held.pop_back();
        }
    }
    // The dropped routes are freed here, outside the lock.
}

http::ApiResult<std::shared_ptr<const HeldRoute>> held_route(RouteStore& routes, std::string_view id) {
    // A lookup reorders the list as well, so it needs the lock as much as keep_route does.
    auto lock = routes.routes_lock.lock();
    for (auto it = routes.held.begin(); it != routes.held.end(); ++it) {
        if ((*it)->id != id) continue;
        // Copied before the erase, which destroys the list's own pointer and invalidates `it`.
        std::shared_ptr<const HeldRoute> found = *it;
        routes.held.erase(it);
        routes.held.push_front(found);
        return found;
    }
    return std::unexpected(
        http::not_found("this route is no longer held (mrv-api restarted, or routed many times since): route again"));
}

}  // namespace mrv::api
