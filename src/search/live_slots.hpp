#pragma once
// The current search's stop flag and live progress, held per thread: a route is run on one
// thread, which installs its pair before the search and clears or restores it afterwards.
// Two searches on two threads never see each other's.
#include <memory>

#include "route/live_progress.hpp"
#include "route/stop_flag.hpp"

namespace mrv::route {

// Replaces both slots of the calling thread, releasing what they held; null leaves a slot empty.
void set_thread_live(std::shared_ptr<StopFlag> stop, std::shared_ptr<LiveProgress> progress);

// What the calling thread's slots hold (null when empty).
std::shared_ptr<StopFlag> thread_stop_flag();
std::shared_ptr<LiveProgress> thread_live_progress();

// Whether the calling thread holds a stop flag that is set.
bool stop_requested();

}  // namespace mrv::route
