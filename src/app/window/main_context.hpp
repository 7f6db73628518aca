#pragma once
// Running work on GLib's main context (the thread that owns the window) from any thread.
#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace mrv::app {

// Queues the call on the default main context and returns at once.
void run_on_main_context(std::move_only_function<void()> call);

// Queues the call and hands its result back through a future. Only a thread outside the runtime
// may wait on it: the runtime's threads never wait on the window.
template <class F>
auto result_from_main_context(F call) -> std::future<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    std::promise<R> promise;
    auto future = promise.get_future();
    run_on_main_context([call = std::move(call), promise = std::move(promise)]() mutable {
        if constexpr (std::is_void_v<R>) {
            call();
            promise.set_value();
        } else {
            promise.set_value(call());
        }
    });
    return future;
}

}  // namespace mrv::app
