#pragma once
// A bound on the runs decoded at once: a run of another model takes 0.5 to 1.3 GB while it is
// decoded, so a few requests for different runs must not decode them all together.
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace mrv::fields {

class DecodeSlots {
public:
    explicit DecodeSlots(std::size_t slots) : free_(slots) {}
    DecodeSlots(const DecodeSlots&) = delete;
    DecodeSlots& operator=(const DecodeSlots&) = delete;

    // Holds one slot while it lives.
    class Held {
    public:
        explicit Held(DecodeSlots& slots) : slots_(&slots) { slots_->acquire(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held() { slots_->release(); }

    private:
        DecodeSlots* slots_;
    };

    // How many decodes wait for a slot now.
    std::size_t queued() const;
    // How many decodes hold a slot now.
    std::size_t busy() const;

private:
    void acquire();
    void release();

    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t free_;
    std::size_t busy_ = 0;
    std::size_t queued_ = 0;
};

}  // namespace mrv::fields
