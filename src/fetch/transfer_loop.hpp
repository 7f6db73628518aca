#pragma once
// One thread's runtime for downloads: a libcurl multi handle drives every transfer of the
// thread's tasks, with their timers, and a few worker threads run blocking file work, so the
// writes of several units overlap. Tasks reach the loop that runs them through
// TransferLoop::current().
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fetch/task.hpp"

typedef void CURL;
typedef void CURLM;

namespace mrv::fetch {

class TransferLoop;

// What one finished transfer gave. `stopped` tells a body cut off on purpose (the caller's
// choice after the status, or a size cap) from a transport failure.
struct TransferResult {
    int code = 0;  // CURLcode; 0 when the transfer ended well
    std::string error;
    long status = 0;
    std::string reason;  // the status line's reason phrase
    std::vector<std::uint8_t> body;
    enum class Stop { none, by_status, over_cap } stopped = Stop::none;
};

// Set up by the caller: the easy handle with its options, and how much body to keep.
struct TransferOrder {
    CURL* easy = nullptr;  // owned by the transfer from here on
    // Called with the status before the first body byte: false stops the transfer there.
    std::function<bool(long status)> keep_body;
    std::uint64_t max_body = 0;  // bytes kept at most; more ends the transfer as Stop::over_cap
};

class TransferLoop {
public:
    TransferLoop();
    ~TransferLoop();
    TransferLoop(const TransferLoop&) = delete;
    TransferLoop& operator=(const TransferLoop&) = delete;

    // The loop running on this thread; a task may only await loop operations inside run().
    static TransferLoop& current();

    // Runs the task to its end on this thread.
    template <class T>
    T run(Task<T> task) {
        Scope scope(this);
        task.handle().resume();
        while (!task.done()) step();
        return task.take();
    }

    // A transfer of the easy handle; resumes with its result.
    auto transfer(TransferOrder order);
    // A timer.
    auto sleep(std::chrono::milliseconds duration);
    // Runs `work` on the loop's worker thread and resumes with its result.
    template <class R>
    auto blocking(std::function<R()> work);

    // Internal records of awaiting operations (public for the awaiters below).
    struct TransferOp {
        TransferLoop* loop = nullptr;
        CURL* easy = nullptr;
        std::coroutine_handle<> waiting;
        TransferOrder order;
        TransferResult result;
        std::string status_line;
        bool body_decided = false;
        bool keep = true;
        char error_buffer[256] = {};
    };
    struct TimerOp {
        std::coroutine_handle<> waiting;
        std::multimap<std::chrono::steady_clock::time_point, TimerOp*>::iterator at;
        bool armed = false;
    };
    struct BlockingOp {
        std::function<void()> work;  // fills the result
        std::coroutine_handle<> waiting;
        bool abandoned = false;  // read and written on the loop's thread only
    };

    void add_transfer(TransferOp* op);
    void cancel_transfer(TransferOp* op);
    void add_timer(TimerOp* op, std::chrono::milliseconds duration);
    void cancel_timer(TimerOp* op);
    void add_blocking(std::shared_ptr<BlockingOp> op);

    // One turn: waits for sockets, timers or the worker (at most until the next timer), then
    // resumes every task whose operation ended.
    void step();

private:
    struct Scope {
        explicit Scope(TransferLoop* loop);
        ~Scope();
        TransferLoop* previous;
    };
    void worker_main();

    CURLM* multi_ = nullptr;
    std::map<CURL*, TransferOp*> transfers_;
    std::multimap<std::chrono::steady_clock::time_point, TimerOp*> timers_;

    struct Ready {
        const void* op;
        std::coroutine_handle<> waiting;
    };
    std::deque<Ready> ready_;
    void drop_ready(const void* op);

    std::mutex queue_mutex_;
    std::condition_variable queue_cv_;
    std::deque<std::shared_ptr<BlockingOp>> jobs_;
    std::deque<std::shared_ptr<BlockingOp>> done_jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

inline auto TransferLoop::transfer(TransferOrder order) {
    struct Awaiter {
        TransferOp op;
        explicit Awaiter(TransferLoop* loop, TransferOrder order) {
            op.loop = loop;
            op.easy = std::exchange(order.easy, nullptr);
            op.order = std::move(order);
        }
        Awaiter(Awaiter&& other) noexcept {
            op.loop = std::exchange(other.op.loop, nullptr);
            op.easy = std::exchange(other.op.easy, nullptr);
            op.order = std::move(other.op.order);
        }
        Awaiter(const Awaiter&) = delete;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            op.waiting = h;
            op.loop->add_transfer(&op);
        }
        TransferResult await_resume() { return std::move(op.result); }
        ~Awaiter() {
            if (op.loop) op.loop->cancel_transfer(&op);
        }
    };
    return Awaiter(this, std::move(order));
}

inline auto TransferLoop::sleep(std::chrono::milliseconds duration) {
    struct Awaiter {
        TransferLoop* loop;
        std::chrono::milliseconds duration;
        TimerOp op;
        bool await_ready() const noexcept { return duration.count() <= 0; }
        void await_suspend(std::coroutine_handle<> h) {
            op.waiting = h;
            loop->add_timer(&op, duration);
        }
        void await_resume() noexcept {}
        ~Awaiter() { loop->cancel_timer(&op); }
    };
    return Awaiter{this, duration, {}};
}

template <class R>
auto TransferLoop::blocking(std::function<R()> work) {
    struct State {
        std::optional<R> result;
    };
    struct Awaiter {
        TransferLoop* loop;
        std::shared_ptr<State> state;
        std::shared_ptr<BlockingOp> op;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            op->waiting = h;
            loop->add_blocking(op);
        }
        R await_resume() { return std::move(*state->result); }
        ~Awaiter() {
            if (op) op->abandoned = true;
        }
    };
    auto state = std::make_shared<State>();
    auto op = std::make_shared<BlockingOp>();
    op->work = [state, work = std::move(work)] { state->result.emplace(work()); };
    return Awaiter{this, state, op};
}

}  // namespace mrv::fetch
