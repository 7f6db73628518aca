/*
 * Publishes a running search's progress through a shared record. begin resets that record to the
 * prefix path, and each after_stage that passes the interval check gathers new whole-hour lines
 * and the best node's path locally, then writes them under one lock. The object keeps the time of
 * its last update and the count of isochrones already looked at. Without live progress both calls
 * return at once.
 */
#include "search/internal/stage_loop_live.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "search/internal/stage_loop_path.hpp"
#include "search/route_lines.hpp"

namespace mrv::route {
namespace {

// Rounding to the second first lets 7199.9999996 count as 7200; fmod alone would leave almost a
// whole hour over.
bool on_whole_hour(double time) { return std::fmod(std::round(time), 3600.0) == 0.0; }

}  // namespace

LiveUpdates::LiveUpdates(const SearchControl& control)
    : progress_(control.progress), interval_(control.progress_interval) {}

void LiveUpdates::begin(double start_time) {
    if (!progress_) return;
    auto live = progress_->lock();
    live->search += 1;
    live->isochrone_lines.clear();
    live->live_path = live->prefix_path;
    live->time = start_time;
    live->to_go = std::numeric_limits<double>::quiet_NaN();
}

void LiveUpdates::after_stage(std::span<const Isochrone> isochrones, std::span<const Leg> legs,
                              const SearchStart& start, double next) {
    if (!progress_ || isochrones.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    if (last_ && now - *last_ < interval_) return;
    last_ = now;

    // Everything is worked out before the lock is taken; only the writes happen under it.
    std::vector<IsochroneLines> lines;
    // seen_ persists between calls, so an update catches up on stages that the interval skipped
    // and draws no isochrone twice.
    for (; seen_ < isochrones.size(); ++seen_) {
        const Isochrone& iso = isochrones[seen_];
        if (!on_whole_hour(iso.time)) continue;
        lines.push_back({iso.time, split_lines_at_land(iso.nodes, start.land.get(), start.zones.get())});
    }
    const BestNode best = best_node(isochrones.back().nodes, legs);
    const std::vector<std::uint32_t> path = path_of(isochrones, best.index);
    std::vector<PathPoint> tail;
    tail.reserve(path.size());
    // path holds one node index per isochrone, so k selects both the isochrone and its node.
    for (std::size_t k = 0; k < path.size(); ++k) {
        const PathNode& n = isochrones[k].nodes[path[k]];
        tail.push_back({isochrones[k].time, n.lat, n.lon});
    }

    auto live = progress_->lock();
    for (IsochroneLines& l : lines) live->isochrone_lines.push_back(std::move(l));
    live->live_path = live->prefix_path;
    live->live_path.insert(live->live_path.end(), tail.begin(), tail.end());
    live->time = next;
    live->to_go = best.to_go + live->remaining;
}

}  // namespace mrv::route
