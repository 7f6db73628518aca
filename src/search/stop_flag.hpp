#pragma once
// The flag that stops a live route: set by the stop endpoint, read without a lock by the
// search, and never cleared.
#include <atomic>
#include <cstdint>

namespace mrv::route {

class StopFlag {
public:
    void set() { byte_.store(1, std::memory_order_relaxed); }
    [[nodiscard]] bool is_set() const { return byte_.load(std::memory_order_relaxed) != 0; }

private:
    std::atomic<std::uint8_t> byte_{0};
};

}  // namespace mrv::route
