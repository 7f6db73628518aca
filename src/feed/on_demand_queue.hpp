#pragma once
// The on-demand worker's mail: a one-shot reply channel that a waiting caller blocks on with a
// time limit, and the unbounded first-in first-out queue of jobs with one receiving end.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/named_lock.hpp"
#include "fetch/cycle.hpp"
#include "fetch/model.hpp"

namespace mrv::feed {

// What a job came to: none for success, else the error's text.
using JobAnswer = std::optional<std::string>;

struct ReplySlot;

// The worker's end of a reply channel; going away unanswered closes the channel.
class ReplySender {
public:
    explicit ReplySender(std::shared_ptr<ReplySlot> slot);
    ReplySender(ReplySender&&) noexcept = default;
    ReplySender& operator=(ReplySender&&) noexcept;
    ReplySender(const ReplySender&) = delete;
    ReplySender& operator=(const ReplySender&) = delete;
    ~ReplySender();

    // The answer reaches the waiter, if it still waits; else it is dropped.
    void send(JobAnswer answer);

private:
    void close();
    std::shared_ptr<ReplySlot> slot_;
};

// The waiter's end.
class ReplyReceiver {
public:
    explicit ReplyReceiver(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}
    // The answer, or none when the limit passed or the channel closed without one.
    std::optional<JobAnswer> wait_for(std::chrono::milliseconds limit);

private:
    std::shared_ptr<ReplySlot> slot_;
};

struct ReplyChannel {
    ReplySender sender;
    ReplyReceiver receiver;
};
ReplyChannel make_reply_channel();

struct OnDemandJob {
    const fetch::Model* model = nullptr;
    fetch::Cycle cycle{};
    std::vector<std::uint32_t> leads;  // in the caller's order, as asked
    std::optional<ReplySender> reply;  // only when a caller waits
};

class JobQueue {
public:
    JobQueue() = default;
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // False, and the job dropped, once the receiving end has gone.
    bool send(OnDemandJob job);
    // The next job, blocking until one arrives; none once the sending end has gone and every
    // queued job was taken.
    std::optional<OnDemandJob> receive();
    // The sending end goes (the worker's handle was dropped).
    void close_sending();
    // The receiving end goes (the worker ended): queued jobs are dropped unanswered.
    void close_receiving();

private:
    NamedMutex lock_{"on-demand lock"};
    std::condition_variable arrived_;
    std::deque<OnDemandJob> jobs_;
    bool sending_closed_ = false;
    bool receiving_closed_ = false;
};

}  // namespace mrv::feed
