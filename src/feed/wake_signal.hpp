#pragma once
// Wakes the fetch loop when the plan changes. A signal that arrives while the loop is busy is
// kept until the loop next waits.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace mrv::feed {

class WakeSignal {
public:
    void signal();
    // Waits until signalled or the time is up; true when signalled. Takes the signal.
    bool wait_for(std::chrono::nanoseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool pending_ = false;
};

}  // namespace mrv::feed
