#pragma once
// What a running stage loop shows of itself: the whole-hour isochrones drawn so far, the path to
// the best state of the newest isochrone, its time and distance to go. Written under "live
// lock", at most once every control's interval (200 ms unless asked otherwise).
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "search/isochrone.hpp"
#include "search/leg.hpp"
#include "search/live_progress.hpp"
#include "search/search_control.hpp"
#include "search/search_start.hpp"

namespace mrv::route {

class LiveUpdates {
public:
    // The control's live progress, if it has one.
    explicit LiveUpdates(const SearchControl& control);

    // A search begins: one more search, no line drawn, the path sailed before it, its start time.
    void begin(double start_time);

    // After a stage: the isochrones not yet looked at, the best state's path, the time `next`.
    // Skipped when the last update is younger than the control's interval (the first always runs).
    void after_stage(std::span<const Isochrone> isochrones, std::span<const Leg> legs, const SearchStart& start,
                     double next);

private:
    std::shared_ptr<LiveProgress> progress_;
    std::chrono::steady_clock::duration interval_;
    std::optional<std::chrono::steady_clock::time_point> last_;
    std::size_t seen_ = 1;  // isochrones looked at (isochrone 0 is never drawn)
};

}  // namespace mrv::route
