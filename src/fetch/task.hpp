#pragma once
// Suspendable work on one thread: a lazily started coroutine task whose awaiter resumes when
// it finishes, and a group of child tasks whose results are taken in order of completion.
// Destroying a task destroys its suspended frame, which abandons whatever it waited on.
#include <coroutine>
#include <cstddef>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "base/fatal.hpp"

namespace mrv::fetch {

namespace task_detail {

// Called when a task reaches its end; gives the coroutine to resume next.
using Notify = std::coroutine_handle<> (*)(void* context);

struct PromiseBase {
    std::coroutine_handle<> continuation;
    Notify notify = nullptr;
    void* notify_context = nullptr;

    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
        struct Final {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> self) noexcept {
                (void)self;
                if (promise->notify) return promise->notify(promise->notify_context);
                if (promise->continuation) return promise->continuation;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
            PromiseBase* promise;
        };
        return Final{this};
    }
    void unhandled_exception() noexcept { fatal("an exception escaped a download task"); }
};

}  // namespace task_detail

template <class T>
class [[nodiscard]] Task {
public:
    struct promise_type : task_detail::PromiseBase {
        std::optional<T> value;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        template <class U>
        void return_value(U&& v) {
            value.emplace(std::forward<U>(v));
        }
    };

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> waiting) noexcept {
        handle_.promise().continuation = waiting;
        return handle_;
    }
    T await_resume() { return std::move(*handle_.promise().value); }

    [[nodiscard]] bool done() const { return !handle_ || handle_.done(); }
    std::coroutine_handle<promise_type> handle() const { return handle_; }
    // The result of a finished task.
    T take() { return std::move(*handle_.promise().value); }
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }

private:
    explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> handle_;
};

// Child tasks started at once and held until the group goes; `next` waits until at least one
// more has finished since the last call. The group must outlive nothing its children use:
// declare it after what they reference, so it (and every frame in it) goes first.
template <class T>
class TaskGroup {
public:
    TaskGroup() = default;
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;
    ~TaskGroup() { tasks_.clear(); }

    void start(Task<T> task) {
        auto& promise = task.handle().promise();
        promise.notify = &TaskGroup::on_finished;
        promise.notify_context = this;
        tasks_.push_back(std::move(task));
        tasks_.back().handle().resume();
    }

    // Finished children's results, in order of completion; their frames are released.
    std::vector<T> take_finished() {
        std::vector<T> results;
        std::vector<Task<T>> still;
        for (std::size_t i : finished_order_) results.push_back(tasks_[i].take());
        for (std::size_t i = 0; i < tasks_.size(); ++i) {
            if (!tasks_[i].done()) still.push_back(std::move(tasks_[i]));
        }
        // Indices change as frames go; the finished ones were all taken above.
        finished_order_.clear();
        tasks_ = std::move(still);
        return results;
    }

    [[nodiscard]] std::size_t running() const { return tasks_.size() - finished_order_.size(); }
    [[nodiscard]] bool has_finished() const { return !finished_order_.empty(); }

    // Suspends until a child finishes (ready at once when one already has).
    auto next() {
        struct Awaiter {
            TaskGroup* group;
            bool await_ready() const noexcept { return group->has_finished(); }
            void await_suspend(std::coroutine_handle<> h) noexcept { group->waiter_ = h; }
            void await_resume() noexcept { group->waiter_ = {}; }
        };
        return Awaiter{this};
    }

    // For awaiters that wait on the group and something else at once.
    void set_waiter(std::coroutine_handle<> h) { waiter_ = h; }
    void clear_waiter() { waiter_ = {}; }

private:
    static std::coroutine_handle<> on_finished(void* context) {
        auto* self = static_cast<TaskGroup*>(context);
        for (std::size_t i = 0; i < self->tasks_.size(); ++i) {
            if (self->tasks_[i].done() && !self->is_listed(i)) self->finished_order_.push_back(i);
        }
        if (self->waiter_) return std::exchange(self->waiter_, {});
        return std::noop_coroutine();
    }
    bool is_listed(std::size_t i) const {
        for (std::size_t j : finished_order_) {
            if (j == i) return true;
        }
        return false;
    }

    std::vector<Task<T>> tasks_;
    std::vector<std::size_t> finished_order_;
    std::coroutine_handle<> waiter_;
};

}  // namespace mrv::fetch
