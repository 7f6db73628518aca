#include "api/routes/route_queue.hpp"

#include <algorithm>

#include "http/blocking_pool.hpp"

namespace mrv::api {

RouteQueue::Slot& RouteQueue::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        give_back();
        queue_ = std::exchange(other.queue_, nullptr);
    }
    return *this;
}

void RouteQueue::Slot::give_back() {
    if (RouteQueue* queue = std::exchange(queue_, nullptr)) queue->release();
}

RouteQueue::RouteQueue(std::size_t slots, std::size_t most_waiting, Post post)
    : most_waiting_(most_waiting), post_(std::move(post)), free_(slots) {}

std::optional<std::size_t> RouteQueue::enter(Work work, std::stop_token stop, const void* key) {
    std::unique_lock lock(mutex_);
    if (free_ > 0) {
        --free_;
        lock.unlock();
        start(std::move(work), Slot(this));
        return std::nullopt;
    }
    if (stop.stop_requested()) {
        lock.unlock();
        start(std::move(work), Slot());
        return std::nullopt;
    }
    if (waiting_.size() >= most_waiting_) return waiting_.size();
    const std::uint64_t id = ++next_id_;
    waiting_.push_back({id, key, std::move(work), nullptr});
    lock.unlock();
    // Made outside the lock: a stop already requested runs `leave` here and now.
    auto on_stop = std::make_unique<OnStop>(stop, Leave{this, id});
    lock.lock();
    const auto it = std::ranges::find(waiting_, id, &Waiting::id);
    if (it != waiting_.end()) {
        it->on_stop = std::move(on_stop);
        return std::nullopt;
    }
    lock.unlock();
    on_stop.reset();  // the route has left the line already
    return std::nullopt;
}

std::optional<std::size_t> RouteQueue::place_of(const void* key) const {
    if (key == nullptr) return std::nullopt;
    const std::lock_guard lock(mutex_);
    const auto it = std::ranges::find(waiting_, key, &Waiting::key);
    if (it == waiting_.end()) return std::nullopt;
    return std::size_t(it - waiting_.begin()) + 1;
}

std::size_t RouteQueue::waiting() const {
    const std::lock_guard lock(mutex_);
    return waiting_.size();
}

RouteQueue::Slot RouteQueue::try_take() {
    const std::lock_guard lock(mutex_);
    if (free_ == 0) return Slot();
    --free_;
    return Slot(this);
}

void RouteQueue::release() {
    std::unique_lock lock(mutex_);
    if (waiting_.empty()) {
        ++free_;
        return;
    }
    // The slot passes straight to the first route waiting.
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    start(std::move(next.work), Slot(this), std::move(next.on_stop));
}

void RouteQueue::leave(std::uint64_t id) {
    std::unique_lock lock(mutex_);
    const auto it = std::ranges::find(waiting_, id, &Waiting::id);
    if (it == waiting_.end()) return;
    Waiting stopped = std::move(*it);
    waiting_.erase(it);
    lock.unlock();
    start(std::move(stopped.work), Slot(), std::move(stopped.on_stop));
}

void RouteQueue::start(Work work, Slot slot, std::unique_ptr<OnStop> on_stop) {
    // The stop callback goes with the work and ends on the pool's thread: it may be running on
    // this very thread (a stop that made the route leave the line), which must not free it.
    post_([work = std::move(work), slot = std::move(slot), on_stop = std::move(on_stop)]() mutable {
        on_stop.reset();
        work(std::move(slot));
    });
}

RouteQueue& route_queue() {
    static RouteQueue queue(kRouteSlots, kRoutesWaitingMax,
                            [](std::move_only_function<void()> work) { http::blocking_pool().post(std::move(work)); });
    return queue;
}

}  // namespace mrv::api
