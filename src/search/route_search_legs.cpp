/*
 * Carries a set of candidate routes from mark to mark. For each mark, search pairs its targets
 * with the routes that reached the mark before, runs search_direct on each pair, and joins a
 * result worth keeping onto the route it continues. The survivors replace the set, so a mark that
 * no route reaches ends the search with the best partial route. The work of discarded sub-searches
 * counts too: it gathers in one Totals, which is written over the counters of the result returned.
 */
#include "search/route_search.hpp"

#include <chrono>
#include <limits>

#include "base/fatal.hpp"
#include "gates/gate_targets.hpp"
#include "search/internal/stage_loop.hpp"
#include "search/internal/stalled_search.hpp"
#include "search/internal/subsearch.hpp"

namespace mrv::search {
namespace {

using Clock = std::chrono::steady_clock;

// Needed because picking a winner drops the loser's counters and join keeps just those of the
// later leg.
struct Totals {
    std::uint64_t isochrones = 0;
    std::uint64_t candidates = 0;
    std::uint64_t states = 0;
    double expansion_ms = 0;
    double chunk_ms = 0;

    void add(const SearchResult& r) {
        isochrones += r.isochrones_computed;
        candidates += r.candidates_sailed;
        states += r.states_kept;
        expansion_ms += r.expansion_wall_ms;
        chunk_ms += r.chunk_ms;
    }
    // Overwrites the counters instead of adding to them, so r's own work must already have gone
    // through add.
    void put(SearchResult& r) const {
        r.isochrones_computed = isochrones;
        r.candidates_sailed = candidates;
        r.states_kept = states;
        r.expansion_wall_ms = expansion_ms;
        r.chunk_ms = chunk_ms;
    }
};

// The first gate group at or after mark n.
const gates::GateGroup* next_gate(std::span<const gates::SearchMark> marks, std::size_t n) {
    for (std::size_t k = n; k < marks.size(); ++k) {
        if (const gates::GateGroup* g = std::get_if<gates::GateGroup>(&marks[k])) return g;
    }
    return nullptr;
}

// S's route, then R's from S's end.
SearchResult join(const SearchResult& s, SearchResult&& r) {
    // The later leg is the base, so fields not set below, such as its end reason, describe the
    // joined route.
    SearchResult out = std::move(r);
    // The last point of s is where r begins, so it is dropped: 5 points joined with 4 give 8, not
    // 9. An empty s has nothing to drop.
    std::vector<RoutePoint> points(s.points.begin(), s.points.end() - (s.points.empty() ? 0 : 1));
    points.insert(points.end(), out.points.begin(), out.points.end());
    out.points = std::move(points);

    std::vector<MarkCrossing> crossings = s.crossings;
    // The crossing names the shared point by its index in the joined list: with 5 points in s it
    // is 4, where r's first point now lies.
    crossings.push_back({s.points.empty() ? 0 : s.points.size() - 1, s.end_time});
    out.crossings = std::move(crossings);

    std::vector<Isochrone> isochrones = s.isochrones;
    // The nodes of r's first front are hung on the node s ended at, so following parents back from
    // r leads on into s.
    if (!out.isochrones.empty()) {
        for (PathNode& n : out.isochrones.front().nodes) n.parent = static_cast<std::uint32_t>(s.end_node);
    }
    isochrones.insert(isochrones.end(), std::make_move_iterator(out.isochrones.begin()),
                      std::make_move_iterator(out.isochrones.end()));
    out.isochrones = std::move(isochrones);
    out.start_time = s.start_time;
    // A form other than First in the earlier part wins; otherwise the later leg's form stays. One
    // special leg thus marks the whole route.
    if (s.form != SearchForm::First) out.form = s.form;
    return out;
}

// The order in force at the end of a route: its last point's.
StartOrder order_at_end(const SearchResult& s) {
    StartOrder o;
    // Needs a route with at least one point.
    const RoutePoint& p = s.points.back();
    if (p.order_kind == OrderKind::heading) {
        o.kind = OrderKind::heading;
        o.value = p.heading;
    } else {
        o.kind = OrderKind::twa;
        o.value = p.twa;
    }
    o.night_orders = s.night_orders;
    return o;
}

// Whether R' (an open-fan retry) beats R.
bool retry_better(const SearchResult& retry, const SearchResult& r) {
    // An arrival beats a non-arrival; two arrivals compare by end time, two non-arrivals by
    // distance to go. Ties keep r: a retry ending at the same second changes nothing.
    const bool ra = retry.reason == EndReason::Arrived;
    const bool a = r.reason == EndReason::Arrived;
    if (ra && !a) return true;
    if (ra && a) return retry.end_time < r.end_time;
    if (!ra && !a) return retry.to_go < r.to_go;
    return false;
}

}  // namespace

SearchResult search_direct(const BoatSetup& boat, const wind::WindSource& wind, const SearchStart& start,
                           const SearchSettings& settings, const StartOrder& start_order,
                           const SearchControl& control) {
    const FrontPoint& s = start.start;
    LegMark mark;
    mark.obstacles = start.obstacles;
    mark.gate = start.destination_gate;
    mark.lat = start.destination_lat;
    // Keeps the leg continuous over the date line: from a start at 179, a destination at -179
    // becomes 181, two degrees away instead of 358.
    mark.lon = geometry::wrap_near(start.destination_lon, s.lon);
    mark.radius = start.destination_radius;
    // Gates are searched unfolded from the outset, so the second attempt below concerns circle
    // destinations alone.
    const bool fold = !start.destination_gate && settings.finish_distance;
    // The mark is passed without a move here because the second leg is built from it too.
    const Leg leg = leg_from(mark, s.lat, s.lon, fold);
    SearchResult result;
    run_stages(result, boat, wind, start, std::span<const Leg>(&leg, 1), settings, start_order, control);
    // The stop is asked for again because it can come after the stages have ended, and the null
    // test on the land must stay ahead of its dereference.
    if (!fold || result.reason == EndReason::Arrived || result.reason == EndReason::Stopped || !start.land ||
        control.stop_requested() || !stalled_behind_land(result, leg, *start.land)) {
        return result;
    }
    // Stalled behind land: the unfolded progress (the distance from the start, in the same fan)
    // lets the fronts sail away from the mark and round the land. Round Iberia it found a faster
    // route than an open fan toward the mark, and at half the cost of an open fan unfolded.
    const Leg unfolded = leg_from(std::move(mark), s.lat, s.lon, false);
    SearchResult around;
    run_stages(around, boat, wind, start, std::span<const Leg>(&unfolded, 1), settings, start_order, control);
    // The first search's answer stands unless the second arrives; the counters and times are
    // those of both.
    const bool arrived = around.reason == EndReason::Arrived;
    // Set before the result leaves, so that join can carry it into the full route.
    if (arrived) around.form = SearchForm::Unfolded;
    SearchResult& kept = arrived ? around : result;
    Totals totals;
    totals.add(result);
    totals.add(around);
    totals.put(kept);
    kept.time_taken_ms = result.time_taken_ms + around.time_taken_ms;
    // kept is a reference, so without the move the whole result would be copied.
    return std::move(kept);
}

SearchResult search(const BoatSetup& boat, const wind::WindSource& wind, const SearchStart& start,
                    std::span<const gates::SearchMark> marks, const SearchSettings& settings, bool retry_gates,
                    const SearchControl& control) {
    const auto began = Clock::now();
    // Without a mark the loop would not run, leaving the empty placeholder as the only state.
    expect(!marks.empty(), "route search: no mark to search");
    const std::vector<double> remaining = remaining_distances(marks);
    const std::shared_ptr<LiveProgress>& live = control.progress;
    const gates::OpenWater water{start.land.get(), start.zones.get()};
    Totals totals;

    // The states that reached the previous mark; none stands for the start, nothing sailed yet.
    std::vector<std::optional<SearchResult>> states(1);
    // Follows the last gate group crossed; it begins with the one the caller says is already
    // behind the boat.
    std::optional<gates::GateGroup> passed = start.passed_gate;
    // Outlives the loop over marks: an attempt that failed at an earlier mark still competes with
    // those failing at a later one.
    std::optional<SearchResult> best_partial;
    double best_partial_to_go = 0;

    // Each exit goes through here, so the counters cover all sub-searches and the time is the wall
    // time of the whole call, not the sum of the legs.
    auto finished = [&](SearchResult r) {
        totals.put(r);
        r.time_taken_ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        return r;
    };

    for (std::size_t n = 0; n < marks.size(); ++n) {
        // The next gate is looked for from mark n itself. On a leg to a waypoint with a gate after
        // it, that gate is therefore an obstacle, and the leg cannot cross it early.
        const std::vector<gates::GateGroup> obstacles = leg_obstacles(passed, next_gate(marks, n), start.obstacles);

        std::vector<gates::GateTarget> targets;
        if (const gates::Waypoint* w = std::get_if<gates::Waypoint>(&marks[n])) {
            targets.push_back({w->lat, w->lon, w->radius, std::nullopt});
        } else {
            const auto groups = gates::open_gate_groups(std::get<gates::GateGroup>(marks[n]), water, 0.5, 4);
            targets = gates::gate_targets(groups, start.destination_radius);
        }

        // One slot per target caps the growth: with four targets and four incoming states there
        // are 16 calls of search_direct, yet at most four states go on.
        std::vector<std::optional<SearchResult>> reached(targets.size());
        for (std::size_t ti = 0; ti < targets.size(); ++ti) {
            const gates::GateTarget& target = targets[ti];
            for (const std::optional<SearchResult>& state : states) {
                const bool placeholder = !state.has_value();
                SearchStart leg_start = start;
                if (!placeholder) leg_start.start = state->end;
                // Pinned to the start of the whole route, so that the tiers do not begin anew at
                // each mark.
                leg_start.tier_origin = start.tier_origin.value_or(start.start.time);
                leg_start.destination_lat = target.lat;
                leg_start.destination_lon = target.lon;
                leg_start.destination_radius = target.radius;
                leg_start.destination_gate = target.group;
                leg_start.obstacles = obstacles;
                if (!placeholder) {
                    // Both options belong to the real start; a leg that continues a route turns
                    // them off.
                    leg_start.first_best_sail = false;
                    leg_start.first_candidate_state = false;
                }
                // The order in force is handed on only when the start has night set; other legs
                // begin with a default order.
                const StartOrder order = placeholder || !start.night ? StartOrder{} : order_at_end(*state);

                if (live) {
                    // The lock ends with this block, before the stage loop of the coming search
                    // writes to the same progress.
                    auto l = live->lock();
                    l->prefix_path.clear();
                    if (!placeholder) {
                        for (const RoutePoint& p : state->points) l->prefix_path.push_back({p.time, p.lat, p.lon});
                    }
                    l->remaining = remaining[n];
                }

                SearchResult r = search_direct(boat, wind, leg_start, settings, order, control);
                totals.add(r);

                // The open-fan attempt runs even when the first one arrived, since it may arrive
                // earlier.
                if (retry_gates && target.group && !control.stop_requested()) {
                    SearchSettings open = settings;
                    open.fan = 180;
                    const FrontPoint& from = leg_start.start;
                    LegMark mark;
                    mark.obstacles = obstacles;
                    mark.gate = target.group;
                    mark.lat = target.lat;
                    mark.lon = geometry::wrap_near(target.lon, from.lon);
                    mark.radius = target.radius;
                    const Leg leg = leg_toward(std::move(mark), from.lat, from.lon);
                    SearchResult retry;
                    // Runs the stages directly, so this attempt does not pass through
                    // search_direct's fallback for land.
                    run_stages(retry, boat, wind, leg_start, std::span<const Leg>(&leg, 1), open, order, control);
                    totals.add(retry);
                    if (retry_better(retry, r)) r = std::move(retry);
                }

                // Joined to the state's route only once kept: a join copies every isochrone sailed
                // before, and most sub-searches are passed over. Joining keeps the end and the
                // distance to go, and starts the route at the state's own start.
                auto joined = [&] { return placeholder ? std::move(r) : join(*state, std::move(r)); };
                if (r.reason == EndReason::Arrived) {
                    // Measured from the start of the route, not of the leg: a state that left at 0
                    // and reached the mark at 3600, with r ending at 9000, gives 9000 and not
                    // 5400.
                    const double duration = r.end_time - (placeholder ? r.start_time : state->start_time);
                    if (!reached[ti] || shorter_than(duration, *reached[ti])) reached[ti] = joined();
                } else {
                    // Distance to the end of the route makes failures at different marks
                    // comparable: 30 NM short of a mark with 120 NM after it scores 150. It is
                    // taken before joined() moves r away.
                    const double p = r.to_go + remaining[n];
                    if (!best_partial || best_partial_to_go > p) {
                        best_partial = joined();
                        best_partial_to_go = p;
                    }
                }
            }
        }

        std::vector<std::optional<SearchResult>> next;
        for (std::optional<SearchResult>& r : reached) {
            if (r) next.push_back(std::move(r));
        }
        // A target without an arrival just drops out; only when all of them fail does the partial
        // route become the answer.
        if (next.empty()) {
            expect(best_partial.has_value(), "route search: neither an arrival nor a partial route");
            return finished(std::move(*best_partial));
        }
        states = std::move(next);
        // A waypoint leaves the passed gate as it was, so that gate stays an obstacle until
        // another one is crossed.
        if (const gates::GateGroup* g = std::get_if<gates::GateGroup>(&marks[n])) passed = *g;
    }

    const SearchResult* best = best_subsearch(states, nullptr);
    expect(best != nullptr, "route search: no route after the last mark");
    // best points into states, so its owner is found by address and moved out, which spares a copy
    // of all its isochrones.
    for (std::optional<SearchResult>& r : states) {
        if (r && &*r == best) return finished(std::move(*r));
    }
    return finished(*best);
}

}  // namespace mrv::search
