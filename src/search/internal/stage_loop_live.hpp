#pragma once
// What a running stage loop shows of itself: the whole-hour isochrones drawn so far, the path to
// the best state of the newest isochrone, its time and distance to go. Written under "live
// lock", at most once every 200 ms.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "route/isochrone.hpp"
#include "route/leg.hpp"
#include "route/live_progress.hpp"
#include "route/search_start.hpp"

namespace mrv::route {

class LiveUpdates {
public:
    // The calling thread's live progress, if it has one.
    LiveUpdates();

    // A search begins: one more search, no line drawn, the path sailed before it, its start time.
    void begin(double start_time);

    // After a stage: the isochrones not yet looked at, the best state's path, the time `next`.
    // Skipped when the last update is less than 200 ms old (the first one always runs).
    void after_stage(std::span<const Isochrone> isochrones, std::span<const Leg> legs, const SearchStart& start,
                     double next);

private:
    std::shared_ptr<LiveProgress> progress_;
    std::optional<std::chrono::steady_clock::time_point> last_;
    std::size_t seen_ = 1;  // isochrones looked at (isochrone 0 is never drawn)
};

}  // namespace mrv::route
