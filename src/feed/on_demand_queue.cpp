/*
 * Carries jobs from callers to the worker thread and one answer back per waiting caller. Both ends
 * of a reply channel share a slot, and destroying an unanswered sender closes it, so dropping a
 * job releases its waiter. The queue records the departure of its two ends separately: jobs
 * already queued are still handed out after the sending end closes, but discarded when the
 * receiving end does.
 */
#include "feed/on_demand_queue.hpp"

#include <mutex>
#include <utility>

namespace mrv::feed {

// The waiter watches closed, not answer, so an answer and an unanswered close both wake it.
struct ReplySlot {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<JobAnswer> answer;
    bool closed = false;
};

ReplySender::ReplySender(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}

ReplySender& ReplySender::operator=(ReplySender&& other) noexcept {
    if (this != &other) {
        // The old channel is closed before it is replaced, or its waiter would sleep until its
        // limit.
        close();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

ReplySender::~ReplySender() { close(); }

void ReplySender::send(JobAnswer answer) {
    if (!slot_) return;
    {
        const std::lock_guard held(slot_->mutex);
        slot_->answer = std::move(answer);
        slot_->closed = true;
    }
    slot_->changed.notify_all();
    // Letting go of the slot makes a second send, and the close in the destructor, do nothing.
    slot_.reset();
}

void ReplySender::close() {
    if (!slot_) return;
    {
        const std::lock_guard held(slot_->mutex);
        slot_->closed = true;
    }
    slot_->changed.notify_all();
    slot_.reset();
}

std::optional<JobAnswer> ReplyReceiver::wait_for(std::chrono::milliseconds limit) {
    std::unique_lock held(slot_->mutex);
    // The condition is tested before sleeping, so an answer sent earlier returns at once, and a
    // spurious wakeup goes back to waiting.
    slot_->changed.wait_for(held, limit, [&] { return slot_->closed; });
    return slot_->answer;
}

ReplyChannel make_reply_channel() {
    auto slot = std::make_shared<ReplySlot>();
    return ReplyChannel{ReplySender(slot), ReplyReceiver(slot)};
}

bool JobQueue::send(OnDemandJob job) {
    {
        auto held = lock_.lock();
        // Tested under the same lock as the push, so no job can slip in after close_receiving has
        // emptied the queue.
        if (receiving_closed_) return false;
        jobs_.push_back(std::move(job));
    }
    arrived_.notify_one();
    return true;
}

std::optional<OnDemandJob> JobQueue::receive() {
    auto held = lock_.lock();
    arrived_.wait(held, [&] { return !jobs_.empty() || sending_closed_; });
    if (jobs_.empty()) return std::nullopt;
    OnDemandJob job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
}

void JobQueue::close_sending() {
    {
        auto held = lock_.lock();
        sending_closed_ = true;
    }
    arrived_.notify_all();
}

void JobQueue::close_receiving() {
    std::deque<OnDemandJob> dropped;
    {
        auto held = lock_.lock();
        receiving_closed_ = true;
        dropped.swap(jobs_);
    }
    // The dropped jobs' reply channels close here, outside the lock.
}

}  // namespace mrv::feed
