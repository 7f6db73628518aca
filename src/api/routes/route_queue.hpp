#pragma once
// The search slots of the route requests and the line of routes waiting for one. A waiting route
// holds no thread: its work is kept here and handed to the blocking pool when a slot frees, so
// that a crowd of routes never takes the pool's threads from the other endpoints.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace mrv::api {

class RouteQueue {
public:
    // One search slot, held while it lives; an empty one when the route was stopped while it
    // waited (its search then ends at once without a slot). Giving it back starts the next route.
    class Slot {
    public:
        Slot() = default;
        Slot(Slot&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)) {}
        Slot& operator=(Slot&& other) noexcept;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { give_back(); }

        explicit operator bool() const { return queue_ != nullptr; }
        void give_back();

    private:
        friend class RouteQueue;
        explicit Slot(RouteQueue* queue) : queue_(queue) {}
        RouteQueue* queue_ = nullptr;
    };

    using Work = std::move_only_function<void(Slot)>;
    // Runs work away from the caller's thread: the blocking pool.
    using Post = std::function<void(std::move_only_function<void()>)>;

    RouteQueue(std::size_t slots, std::size_t most_waiting, Post post);
    RouteQueue(const RouteQueue&) = delete;
    RouteQueue& operator=(const RouteQueue&) = delete;

    // Posts the work with a slot when one is free; else keeps it waiting, in order, until a slot
    // frees or `stop` is requested (then it is posted at once without a slot). When the line
    // already holds its most, the work is dropped and the number waiting given back. `key` names
    // the route for `place_of`.
    std::optional<std::size_t> enter(Work work, std::stop_token stop, const void* key = nullptr);

    // The route's place in the line, 1 for the next to start; none when it does not wait.
    std::optional<std::size_t> place_of(const void* key) const;
    std::size_t waiting() const;

    // A slot taken now, none when all are held.
    Slot try_take();

private:
    struct Leave {
        RouteQueue* queue;
        std::uint64_t id;
        void operator()() const { queue->leave(id); }
    };
    using OnStop = std::stop_callback<Leave>;
    struct Waiting {
        std::uint64_t id;
        const void* key;
        Work work;
        std::unique_ptr<OnStop> on_stop;  // set just after the route enters the line
    };

    void release();
    void leave(std::uint64_t id);
    void start(Work work, Slot slot, std::unique_ptr<OnStop> on_stop = nullptr);

    const std::size_t most_waiting_;
    const Post post_;
    mutable std::mutex mutex_;
    std::size_t free_;
    std::deque<Waiting> waiting_;
    std::uint64_t next_id_ = 0;
};

inline constexpr std::size_t kRouteSlots = 4;
inline constexpr std::size_t kRoutesWaitingMax = 16;

// The process's line of routes: kRouteSlots searches at once, each spreading its fronts over
// every core (more at once would only share the cores and add their memory), and at most
// kRoutesWaitingMax waiting.
RouteQueue& route_queue();

}  // namespace mrv::api
