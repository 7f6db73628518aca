/*
 * Counts slots under one mutex: acquire() sleeps until free_ is positive, release() gives the slot
 * back and wakes one waiter, and free_ + busy_ stays constant.
 */
#include "fields/decode_slots.hpp"

namespace mrv::fields {

std::size_t DecodeSlots::queued() const {
    std::lock_guard held(mutex_);
    return queued_;
}

std::size_t DecodeSlots::busy() const {
    std::lock_guard held(mutex_);
    return busy_;
}

void DecodeSlots::acquire() {
    std::unique_lock held(mutex_);
    ++queued_;
    freed_.wait(held, [&] { return free_ > 0; });
    --queued_;
    --free_;
    ++busy_;
}

void DecodeSlots::release() {
    {
        std::lock_guard held(mutex_);
        ++free_;
        --busy_;
    }
    // Notified after unlocking, so the woken thread can take the mutex.
    freed_.notify_one();
}

}  // namespace mrv::fields
