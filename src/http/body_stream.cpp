/*
 * Passes an answer's body from its writer to a Sink, holding the writer back while too much is
 * unsent. write waits for a sink with room and counts the part as unsent; on_written takes it off
 * again and wakes the waiter. A refusal, a failed send or a stall makes later writes return false.
 */
#include "http/body_stream.hpp"

#include <utility>

namespace mrv::http {

std::shared_ptr<BodyStream> BodyStream::make(std::uint64_t length) {
    return std::shared_ptr<BodyStream>(new BodyStream(length));
}

BodyStream::~BodyStream() {
    // No callback can reach a stream being destroyed (they hold it weakly), so no lock is needed.
    if (sink_ && !ended_) sink_->finish();
}

bool BodyStream::wait_ready(std::unique_lock<std::mutex>& lock, bool room) {
    // Room is tested before a part is added, so one part may carry unsent_ past the window.
    const bool ready = moved_.wait_for(
        lock, kStreamStall, [&] { return refused_ || gone_ || (sink_ && (!room || unsent_ < kStreamWindow)); });
    if (!ready) gone_ = true;
    return !refused_ && !gone_;
}

bool BodyStream::write(std::string_view part) {
    std::shared_ptr<Sink> sink;
    {
        std::unique_lock lock(mutex_);
        // With 100 octets declared and 90 given, a part of 11 is refused and the stream counts as
        // gone.
        if (ended_ || part.size() > length_ - given_) {
            gone_ = true;
            return false;
        }
        if (!wait_ready(lock, true)) return false;
        given_ += part.size();
        unsent_ += part.size();
        sink = sink_;
    }
    // Called without the lock, because a sink that reports back at once would otherwise deadlock
    // in on_written.
    sink->send(std::string(part), [weak = weak_from_this(), size = std::uint64_t{part.size()}](bool ok) {
        if (const auto stream = weak.lock()) stream->on_written(size, ok);
    });
    return true;
}

void BodyStream::on_written(std::uint64_t size, bool ok) {
    {
        const std::lock_guard lock(mutex_);
        unsent_ -= size;
        if (!ok) gone_ = true;
    }
    moved_.notify_all();
}

void BodyStream::end() {
    std::shared_ptr<Sink> sink;
    {
        std::unique_lock lock(mutex_);
        if (ended_) return;
        ended_ = true;
        // A gone client's answer is ended as well: the server counts it as being written until then.
        wait_ready(lock, false);
        sink = sink_;
    }
    if (sink) sink->finish();
}

void BodyStream::attach(std::shared_ptr<Sink> sink) {
    {
        const std::lock_guard lock(mutex_);
        sink_ = std::move(sink);
    }
    moved_.notify_all();
}

void BodyStream::refuse() {
    {
        const std::lock_guard lock(mutex_);
        refused_ = true;
    }
    moved_.notify_all();
}

}  // namespace mrv::http
