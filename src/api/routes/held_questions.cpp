/*
 * Answers questions about a held route by picking a state on one of its fronts and following
 * parent indices back to the start. A pick is a pair of indices, which the path, sail and JSON
 * builders all resolve against the same route. The best-bet answer goes from mark hours to the
 * nearest whole-hour front, then to the route's position at that front's time, and last to the
 * states chosen there. Nothing here changes the route.
 */
#include "api/routes/held_questions.hpp"

#include <cmath>

#include "api/routes/route_answer.hpp"
#include "api/time_text.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"
#include "plans/route_from.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

// `left` or `away` with one decimal; null when the search had none.
Json tenths(float value) { return rounded(double(value), 1); }

// The chain from the state back to the first held front (or to a state the search began from),
// the state first.
std::vector<const HeldState*> ancestry(const HeldRoute& route, HeldPick pick) {
    // The pointers borrow from `route`, which must outlive the chain.
    std::vector<const HeldState*> chain;
    std::size_t k = pick.front;
    std::size_t i = pick.state;
    for (;;) {
        // Bounds are tested on each step, so a bad index ends the chain early instead of reading
        // past a front.
        if (k >= route.isochrones.size() || i >= route.isochrones[k].states.size()) break;
        const HeldState& s = route.isochrones[k].states[i];
        chain.push_back(&s);
        if (k == 0 || s.parent < 0) break;
        // A parent index refers to the front just before, so both indices move together: pick {2,
        // 5} with parent 3 goes on to state 3 of front 1.
        --k;
        i = std::size_t(s.parent);
    }
    return chain;
}

Json path_json(const HeldRoute& route, HeldPick pick) {
    Json out = Json::array();
    for (const auto& [lon, lat] : held_path(route, pick))
        out.push_back(Json::array({rounded(lon, 5), rounded(lat, 5)}));
    return out;
}

Json sails_json(const HeldRoute& route, HeldPick pick) {
    Json out = Json::array();
    for (const std::uint8_t sail : held_sails(route, pick)) out.push_back(sail);
    return out;
}

// The whole-hour front nearest `v`, at most half an hour away; the earlier on a tie.
std::optional<std::size_t> front_near(std::span<const HeldIsochrone> fronts, double v) {
    std::optional<std::size_t> best;
    double best_gap = 0;
    for (std::size_t k = 0; k < fronts.size(); ++k) {
        if (fronts[k].gate) continue;
        const double gap = std::abs(fronts[k].time - v);
        // Written as a negation so that a NaN gap is skipped too.
        if (!(gap <= 1800)) continue;
        // Strictly less keeps the earlier front: for v = 5400, fronts at 3600 and 7200 are both
        // 1800 away and 3600 stays.
        if (!best || gap < best_gap) {
            best = k;
            best_gap = gap;
        }
    }
    return best;
}

// Where the route is at `t`, between the first pair of points that enclose it; longitudes as
// stored. None for fewer than two points or a time outside them.
std::optional<plans::RoutePosition> route_at(std::span<const search::RoutePoint> points, double t) {
    // `i + 1 < size` is also right for an empty list, where `size - 1` would wrap round. Both ends
    // are inclusive, so a time exactly on a shared point is taken by the earlier pair.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        if (points[i].time <= t && t <= points[i + 1].time) return plans::route_position_at(points, t);
    }
    return std::nullopt;
}

}  // namespace

std::optional<HeldPick> nearest_held_state(std::span<const HeldIsochrone> fronts, double t, double lat, double lon) {
    for (std::size_t k = 0; k < fronts.size(); ++k) {
        const HeldIsochrone& f = fronts[k];
        // A gate front may lie at the same time as the one wanted; it is passed over, and the
        // search goes on.
        if (f.gate || !(std::abs(f.time - t) < 1)) continue;
        if (f.states.empty()) return std::nullopt;
        // Degrees of longitude shrink towards the poles: at latitude 60 the scale is 0.5, so one
        // degree of longitude weighs as half a degree of latitude.
        const double scale = std::cos(lat * geometry::kDegToRad);
        std::size_t best = 0;
        double best_d = 0;
        for (std::size_t i = 0; i < f.states.size(); ++i) {
            const double dlat = lat - double(f.states[i].lat);
            // Wrapped before scaling, so 179.5 and -179.5 are one degree apart, not 359.
            const double dlon = geometry::wrap180(lon - double(f.states[i].lon)) * scale;
            // The squared distance is enough for comparing, so no root is taken.
            const double d = dlat * dlat + dlon * dlon;
            if (i == 0 || d < best_d) {
                best = i;
                best_d = d;
            }
        }
        return HeldPick{k, best};
    }
    return std::nullopt;
}

std::optional<std::size_t> best_held_state(const HeldIsochrone& front, BestBy by) {
    std::optional<std::size_t> best;
    float best_value = 0;
    for (std::size_t i = 0; i < front.states.size(); ++i) {
        const HeldState& s = front.states[i];
        const float v = by == BestBy::least_left ? s.left : s.away;
        // `left` is NaN without marks and `away` is NaN off the leg's line, so a front can have no
        // candidate for either question.
        if (s.fresh != 1 || !std::isfinite(v)) continue;
        const bool better = by == BestBy::least_left ? v < best_value : v > best_value;
        // The first candidate is taken whatever its value, since the initial 0 would otherwise
        // beat every positive `left`.
        if (!best || better) {
            best = i;
            best_value = v;
        }
    }
    return best;
}

// The start is added by hand because build_held_route leaves the search's first front out of the
// held ones. The chain runs from the state backwards, hence the reverse walk.
std::vector<std::array<double, 2>> held_path(const HeldRoute& route, HeldPick pick) {
    std::vector<std::array<double, 2>> path;
    path.push_back({route.start_lon, route.start_lat});
    const std::vector<const HeldState*> chain = ancestry(route, pick);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path.push_back({double((*it)->lon), double((*it)->lat)});
    return path;
}

std::vector<std::uint8_t> held_sails(const HeldRoute& route, HeldPick pick) {
    std::vector<std::uint8_t> sails;
    const std::vector<const HeldState*> chain = ancestry(route, pick);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) sails.push_back((*it)->sail);
    return sails;
}

// The pick is used unchecked here, unlike in the chain walk, so it must name an existing front and
// state.
Json held_state_json(const HeldRoute& route, HeldPick pick) {
    const HeldState& s = route.isochrones[pick.front].states[pick.state];
    Json o;
    o["lat"] = rounded(double(s.lat), 5);
    o["lon"] = rounded(double(s.lon), 5);
    o["left"] = tenths(s.left);
    o["away"] = tenths(s.away);
    o["path"] = path_json(route, pick);
    o["sails"] = sails_json(route, pick);
    return o;
}

// Has the same precondition as held_state_json: both indices of the pick must exist in this route.
Json near_json(const HeldRoute& route, HeldPick pick) {
    const HeldIsochrone& front = route.isochrones[pick.front];
    const HeldState& s = front.states[pick.state];
    Json o;
    o["t"] = time_text(front.time);
    // Counted from the route's start, not from the clock hour: a front 5400 s after it gives 1.5.
    o["hours"] = rounded((front.time - route.route.start_time) / 3600, 3);
    o["lat"] = rounded(double(s.lat), 5);
    o["lon"] = rounded(double(s.lon), 5);
    o["heading"] = rounded(double(s.heading), 1);
    o["twa"] = rounded(double(s.twa), 1);
    o["tack"] = s.tack == 1 ? "starboard" : "port";
    o["sail"] = s.sail;
    o["speed"] = rounded(double(s.speed), 2);
    o["twd"] = rounded(double(s.twd), 1);
    o["tws"] = rounded(double(s.tws), 2);
    o["stamina"] = rounded(double(s.stamina), 1);
    o["penalty"] = rounded(double(s.penalty), 0);
    // The direct distance to the destination, whereas `left` is measured through the marks still
    // ahead.
    o["toGo"] = rounded(geometry::distance_nm(s.lat, s.lon, route.destination_lat, route.destination_lon), 1);
    o["left"] = tenths(s.left);
    o["away"] = tenths(s.away);
    o["path"] = path_json(route, pick);
    o["sails"] = sails_json(route, pick);
    return o;
}

std::vector<double> mark_hours(double duration_hours) {
    std::vector<double> hours;
    // Steps by 6 up to 24 and by 24 after that: a route of 50 hours gives 6, 12, 18, 24 and 48.
    for (double x = 6;; x = x < 18 ? x + 6 : (x == 18 ? 24 : x + 24)) {
        // The small allowance keeps a mark that rounding put just beyond the duration. A route
        // shorter than 6 hours gets no marks, and neither does a NaN duration.
        if (!(x <= duration_hours + 0.000001)) break;
        hours.push_back(x);
    }
    return hours;
}

std::optional<Json> best_mark(const HeldRoute& route, double hours) {
    const double v = route.route.start_time + 3600 * hours;
    const auto k = front_near(route.isochrones, v);
    if (!k) return std::nullopt;
    const HeldIsochrone& front = route.isochrones[*k];
    // Sampled at the front's time, not at `v`, so that the route and the states compared with it
    // share one instant. For a start at 10:20, the 6-hour mark falls at 16:20 and is answered from
    // the 16:00 front.
    const auto at = route_at(route.route.points, front.time);
    if (!at) return std::nullopt;
    const auto r = nearest_held_state(route.isochrones, front.time, at->lat, at->lon);
    if (!r) return std::nullopt;
    const auto n = best_held_state(front, BestBy::least_left);
    if (!n) return std::nullopt;
    // Allowed to be missing, unlike the picks above: `farthest` is then null and the mark is still
    // made.
    const auto f = best_held_state(front, BestBy::largest_away);

    const HeldState& near_route = route.isochrones[r->front].states[r->state];
    Json on_route;
    on_route["lat"] = rounded(at->lat, 5);
    on_route["lon"] = rounded(at->lon, 5);
    on_route["left"] = tenths(near_route.left);
    // The page draws the route's progress along its leg: off the leg counts as none made.
    on_route["away"] = std::isnan(near_route.away) ? 0.0 : rounded(double(near_route.away), 1);
    Json o;
    o["hours"] = hours;
    o["t"] = time_text(front.time);
    o["route"] = std::move(on_route);
    o["near"] = held_state_json(route, {*k, *n});
    o["farthest"] = f ? held_state_json(route, {*k, *f}) : Json(nullptr);
    return o;
}

Json best_json(const HeldRoute& route) {
    Json marks = Json::array();
    // Marks that cannot be made are left out, so readers must go by each mark's `hours` and not by
    // its place in the list.
    for (const double x : mark_hours((route.route.end_time - route.route.start_time) / 3600)) {
        if (auto mark = best_mark(route, x)) marks.push_back(std::move(*mark));
    }
    Json o;
    o["marks"] = std::move(marks);
    return o;
}

}  // namespace mrv::api
