#include "route/live_slots.hpp"

#include <utility>

namespace mrv::route {
namespace {

struct Slots {
    std::shared_ptr<StopFlag> stop;
    std::shared_ptr<LiveProgress> progress;
};

Slots& slots() {
    thread_local Slots s;
    return s;
}

}  // namespace

void set_thread_live(std::shared_ptr<StopFlag> stop, std::shared_ptr<LiveProgress> progress) {
    // Swap first, release after: a destructor that runs here sees the new pair in place.
    Slots old{std::move(stop), std::move(progress)};
    std::swap(old, slots());
}

std::shared_ptr<StopFlag> thread_stop_flag() { return slots().stop; }

std::shared_ptr<LiveProgress> thread_live_progress() { return slots().progress; }

bool stop_requested() {
    const auto& stop = slots().stop;
    return stop && stop->is_set();
}

}  // namespace mrv::route
