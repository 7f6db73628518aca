/*
 * Runs posted work on threads that share one queue, with queue, counters and thread list guarded
 * by one mutex.
 */
#include "http/blocking_pool.hpp"

#include <utility>

namespace mrv::http {

BlockingPool::BlockingPool(std::size_t max_threads) : max_threads_(max_threads == 0 ? 1 : max_threads) {}

BlockingPool::~BlockingPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    threads_.clear();  // joins
}

void BlockingPool::post(std::move_only_function<void()> work) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        // A woken thread stays counted in idle_ until it holds the lock, so idle_ is compared with
        // the whole queue: one idle thread and two queued items start another thread.
        if (idle_ < queue_.size() && threads_.size() < max_threads_) {
            threads_.emplace_back([this] { run(); });
            return;
        }
    }
    wake_.notify_one();
}

void BlockingPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty()) return;  // stopping, and nothing left to run
        std::move_only_function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        // Work runs unlocked, so other threads can take items and the work itself may call post.
        lock.unlock();
        work();
        lock.lock();
    }
}

BlockingPool& blocking_pool() {
    static BlockingPool pool(64);
    return pool;
}

}  // namespace mrv::http
