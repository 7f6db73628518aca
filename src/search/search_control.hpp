#pragma once
// What a caller hands a search to watch and steer it while it runs: a stop token, read once a
// stage, and a live progress the search writes as it goes. Both are optional and belong to the
// one search they are passed to: two searches on two threads never see each other's.
#include <chrono>
#include <memory>
#include <stop_token>

#include "search/live_progress.hpp"

namespace mrv::search {

struct SearchControl {
    std::stop_token stop;  // a token without a source never asks to stop
    std::shared_ptr<LiveProgress> progress;  // null: nothing is reported
    // The shortest time between two progress writes of a stage loop; the first always runs.
    std::chrono::milliseconds progress_interval{200};

    [[nodiscard]] bool stop_requested() const { return stop.stop_requested(); }
};

}  // namespace mrv::search
