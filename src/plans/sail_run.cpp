/*
 * Sails a list of orders from a start in steps of 60 s and cuts the track at land. sail_run first
 * sets the boat's sail and tack from the wind at the start, if asked, then lets sail_step sail the
 * whole programme, and only afterwards looks for land along the finished track.
 */
#include "plans/sail_run.hpp"

#include <cmath>

#include "boat/options.hpp"
#include "geometry/wrap.hpp"
#include "plans/sail_step.hpp"

namespace mrv::plans {

SailTrack sail_run(const search::BoatSetup& setup, const wind::WindSource& wind, const land::LandIndex* land,
                   search::SailState start, bool auto_sail, bool auto_tack, search::OrderKind first_kind,
                   double first_value, std::span<const ProgramOrder> orders, double end) {
    // Without wind at the start the set-up is skipped and the state goes to sail_step as given.
    if (const auto w = wind::wind_source_sample(wind, start.lat, start.lon, start.time)) {
        const double twa0 =
            geometry::wrap180(first_kind == search::OrderKind::twa ? first_value : w->twd - first_value);
        if (auto_sail) start.sail = boat::sail_id(setup.best_sail(std::fabs(twa0), w->tws));
        // Dead upwind or dead downwind has no side, so tack, twa and heading are left alone.
        if (auto_tack && twa0 != 0 && twa0 != 180 && twa0 != -180) {
            start.tack = twa0 > 0;
            start.twa = twa0;
            start.heading = geometry::wrap360(first_kind == search::OrderKind::heading ? first_value : w->twd - twa0);
        }
    }
    SailRun run = sail_step(setup, wind, start, first_kind, first_value, orders, end, 60);
    SailTrack track;
    track.records = std::move(run.points);
    track.stopped = std::move(run.error);
    track.end = track.stopped ? SailEnd::wind : SailEnd::length;
    if (land != nullptr) {
        for (std::size_t i = 1; i < track.records.size(); ++i) {
            const search::SailState& a = track.records[i - 1].state;
            const search::SailState& b = track.records[i].state;
            if (land->crosses(a.lat, a.lon, b.lat, b.lon)) {
                // Keeps the points up to the start of the crossing step. Land then replaces an end
                // by wind, since it was met earlier on the track.
                track.records.resize(i);
                track.end = SailEnd::land;
                break;
            }
        }
    }
    return track;
}

}  // namespace mrv::plans
