/*
 * Decides how a course of marks is searched, and runs it. checked_route validates its input and
 * hands over to route, which runs route_once on the search pool and logs the outcome. route_once
 * sends a course without marks, or with one, straight to a single call. With several marks and the
 * course setting on, it first tries one search holding all the legs, provided each later fan
 * covers the mark before it. If that search gets nowhere, a second one runs, and the better answer
 * is kept with the work of both added up.
 */
#include "search/route_search.hpp"

#include <cmath>
#include <utility>

#include "base/log.hpp"
#include "gates/gate_line.hpp"
#include "gates/gate_targets.hpp"
#include "gates/zone_set.hpp"
#include "geometry/wrap.hpp"
#include "land/land_index.hpp"
#include "search/internal/stage_loop.hpp"
#include "search/internal/subsearch.hpp"
#include "search/search_input.hpp"
#include "search/search_pool.hpp"

namespace mrv::search {
namespace {

// Indexes 0 to 255 fill the std::uint8_t of LegMark::index; a 257th mark would be cast to 0 and
// share the first leg's number.
constexpr std::size_t kMaxLegs = 256;

// Whether every mark's points lie within the fan of the leg after it, seen from that leg's
// fan origin (the aim point beyond the mark): only then can one search hold all the legs.
bool marks_within_fans(const SearchStart& start, std::span<const gates::SearchMark> marks,
                       const SearchSettings& settings) {
    const FrontPoint& s = start.start;
    const gates::OpenWater water{start.land.get(), start.zones.get()};
    // The first leg opens from the start, with no mark before it to cover, so the check begins at
    // the second.
    for (std::size_t k = 1; k < marks.size(); ++k) {
        geometry::LatLonDeg p = reference_point(marks[k]);
        // With a start at longitude 179, a mark at -179 becomes 181, so a leg over the date line
        // stays continuous.
        p.lon = geometry::wrap_near(p.lon, s.lon);
        const geometry::LatLonDeg m = aim_point(marks[k - 1], p.lat, p.lon, s.lon);
        const double course = geometry::initial_bearing(m.lat, m.lon, p.lat, p.lon);
        if (const gates::Waypoint* w = std::get_if<gates::Waypoint>(&marks[k - 1])) {
            // The waypoint's circle is sampled at 24 points, 15 degrees apart; points not on open
            // water cannot fail the test.
            for (int j = 0; j < 24; ++j) {
                const geometry::LatLonDeg q = geometry::destination_point(w->lat, w->lon, j * 15.0, w->radius);
                if (!water.open(q.lat, q.lon)) continue;
                const double off = geometry::wrap180(geometry::initial_bearing(m.lat, m.lon, q.lat, q.lon) - course);
                if (std::fabs(off) > settings.fan) return false;
            }
        } else {
            for (const gates::GateLine& line : *std::get<gates::GateGroup>(marks[k - 1]).lines) {
                const auto points = gates::gate_water_points(line, water, 0.5, 30);
                if (outside_fan(points, water, m.lat, m.lon, s.lon, course, settings)) return false;
            }
        }
    }
    return true;
}

// One search over every mark, each leg's fan anchored on the aim point beyond the mark before.
SearchResult search_all_marks(const BoatSetup& boat, const wind::WindSource& wind, const SearchStart& start,
                              std::span<const gates::SearchMark> marks, const SearchSettings& settings,
                              const SearchControl& control) {
    const FrontPoint& s = start.start;
    const std::vector<double> remaining = remaining_distances(marks);
    std::optional<gates::GateGroup> passed = start.passed_gate;
    std::vector<Leg> legs(marks.size());
    for (std::size_t k = 0; k < marks.size(); ++k) {
        geometry::LatLonDeg p = reference_point(marks[k]);
        p.lon = geometry::wrap_near(p.lon, s.lon);
        const geometry::LatLonDeg origin =
            k == 0 ? geometry::LatLonDeg{s.lat, s.lon} : aim_point(marks[k - 1], p.lat, p.lon, s.lon);
        // The nearest gate from this leg on, null when none is left. For the marks waypoint, gate
        // A, gate B, the three legs get A, A and B.
        const gates::GateGroup* next = nullptr;
        for (std::size_t j = k; j < marks.size() && next == nullptr; ++j)
            next = std::get_if<gates::GateGroup>(&marks[j]);
        const gates::Waypoint* w = std::get_if<gates::Waypoint>(&marks[k]);
        LegMark mark;
        mark.obstacles = leg_obstacles(passed, next, start.obstacles);
        if (w == nullptr) mark.gate = std::get<gates::GateGroup>(marks[k]);
        mark.lat = p.lat;
        mark.lon = p.lon;
        mark.radius = w != nullptr ? w->radius : start.destination_radius;
        mark.remaining = remaining[k];
        mark.index = static_cast<std::uint8_t>(k);
        // Only the last leg can fold, and only at a waypoint with finish_distance set.
        const bool fold = k + 1 == marks.size() && w != nullptr && settings.finish_distance;
        legs[k] = leg_from(std::move(mark), origin.lat, origin.lon, fold);
        // Updated after leg_obstacles has run, so a gate counts as passed from the next leg on,
        // and still does across the waypoints that follow.
        if (w == nullptr) passed = std::get<gates::GateGroup>(marks[k]);
    }
    SearchResult result;
    run_stages(result, boat, wind, start, legs, settings, StartOrder{}, control);
    return result;
}

SearchResult route_once(const BoatSetup& boat, const wind::WindSource& wind, const SearchStart& start,
                        std::span<const gates::SearchMark> given, const SearchSettings& settings,
                        const SearchControl& control) {
    // A gate whose ends coincide can never be crossed: it is passed as the point it is.
    const std::vector<gates::SearchMark> passable = passable_marks(given, start.destination_radius);
    const std::span<const gates::SearchMark> marks = passable;
    if (control.progress) {
        auto l = control.progress->lock();
        // Clears what an earlier search left for display. The lock ends with this block, before
        // any search that writes its own progress begins.
        l->prefix_path.clear();
        l->remaining = 0;
    }
    if (marks.empty()) return search_direct(boat, wind, start, settings, StartOrder{}, control);
    if (marks.size() == 1 || !settings.course) return search(boat, wind, start, marks, settings, false, control);
    // A leg's index is one byte: more marks than that are searched leg by leg.
    if (marks.size() > kMaxLegs || !marks_within_fans(start, marks, settings)) {
        return search(boat, wind, start, marks, settings, true, control);
    }

    SearchResult r1 = search_all_marks(boat, wind, start, marks, settings, control);
    // The second search runs only when the first neither arrived nor recorded a crossing; a stop
    // request also ends here, with whatever r1 holds.
    if (r1.reason == EndReason::Arrived || !r1.crossings.empty() || control.stop_requested()) return r1;

    SearchResult r2 = search(boat, wind, start, marks, settings, true, control);
    // Arrival decides for the second search; otherwise it must be strictly closer, so 12.0 against
    // 12.0 keeps r1.
    const bool take_r2 = r2.reason == EndReason::Arrived || r2.to_go < r1.to_go;
    SearchResult kept = take_r2 ? std::move(r2) : std::move(r1);
    // Refers to the result that was not moved from, so the sums below read intact counters: 400
    // and 600 states kept give 1000.
    const SearchResult& other = take_r2 ? r1 : r2;
    kept.isochrones_computed += other.isochrones_computed;
    kept.candidates_sailed += other.candidates_sailed;
    kept.states_kept += other.states_kept;
    kept.time_taken_ms += other.time_taken_ms;
    kept.expansion_wall_ms += other.expansion_wall_ms;
    kept.chunk_ms += other.chunk_ms;
    return kept;
}

}  // namespace

SearchResult route(const BoatSetup& boat, const wind::WindSource& wind, const SearchStart& start,
                   std::span<const gates::SearchMark> marks, const SearchSettings& settings,
                   const SearchControl& control) {
    SearchResult r;
    // The lambda writes r by reference, so the pool call has to finish before r is logged and
    // returned.
    on_search_pool([&] { r = route_once(boat, wind, start, marks, settings, control); });
    // One line a route: how it ended, and whether the first search found it (at debug level, as
    // most are) or the second one run when the first stalled behind land.
    logger("mrv_search::route")
        ->log(r.form == SearchForm::First ? spdlog::level::debug : spdlog::level::info,
              "route ended reason={} hours={:.1f} to_go={:.1f} search={} steps={}", end_reason_text(r.reason),
              (r.end_time - r.start_time) / 3600.0, r.to_go, search_form_text(r.form), r.candidates_sailed);
    return r;
}

Result<SearchResult> checked_route(const BoatSetup& boat, const wind::WindSource& wind, const SearchStart& start,
                                   std::span<const gates::SearchMark> marks, const SearchSettings& settings,
                                   const SearchControl& control) {
    // The start and marks are checked before the settings, and the first error is returned without
    // searching. The search then uses the values sound_settings returned, not the caller's; route
    // itself makes neither check.
    if (auto r = check_search_input(start, marks); !r) return std::unexpected(std::move(r.error()));
    auto sound = sound_settings(settings);
    if (!sound) return std::unexpected(std::move(sound.error()));
    return route(boat, wind, start, marks, *sound, control);
}

}  // namespace mrv::search
