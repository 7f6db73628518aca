#pragma once
// The progress of a live route, shared between the searching thread and the routing
// endpoints, read and written only under "live lock".
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/named_lock.hpp"
#include "geometry/polygon.hpp"

namespace mrv::search {

// An isochrone sent for drawing, split at land.
struct IsochroneLines {
    double time = 0;
    std::vector<geometry::LonLatLine> lines;
};

struct PathPoint {
    double time = 0;
    double lat = 0;
    double lon = 0;
};

struct LiveState {
    std::vector<IsochroneLines> isochrone_lines;  // sent so far
    std::vector<PathPoint> live_path;  // to the best state of the newest isochrone
    std::vector<PathPoint> prefix_path;  // sailed before the current search
    std::string_view stage;  // a static label, empty at creation ("night" for the night comparison)
    double time = 0;  // the newest isochrone's
    double to_go = 0;  // NM; not a number at a search's start
    double remaining = 0;  // NM added to the stage loop's to-go
    std::uint32_t search = 0;  // raised by one as each stage loop starts
};

class LiveProgress {
public:
    // The state with the lock held for as long as this lives.
    class Locked {
    public:
        LiveState* operator->() const { return state_; }
        LiveState& operator*() const { return *state_; }

    private:
        friend class LiveProgress;
        Locked(std::unique_lock<std::mutex> lock, LiveState& state) : lock_(std::move(lock)), state_(&state) {}
        std::unique_lock<std::mutex> lock_;
        LiveState* state_;
    };

    LiveProgress() = default;
    LiveProgress(const LiveProgress&) = delete;
    LiveProgress& operator=(const LiveProgress&) = delete;

    [[nodiscard]] Locked lock() { return Locked(mutex_.lock(), state_); }

    // Replaces the stage label, under the lock; the label must be static text.
    void set_stage(std::string_view label);

private:
    NamedMutex mutex_{"live lock"};
    LiveState state_;
};

// Releases one share; the lists are freed with the last.
void drop_live_progress(std::shared_ptr<LiveProgress>&& progress);

}  // namespace mrv::search
