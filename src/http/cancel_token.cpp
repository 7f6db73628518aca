/*
 * Keeps a token's flag and waiting callbacks in one state shared by its copies, so each callback
 * runs once whether it is registered before or after the firing.
 */
#include "http/cancel_token.hpp"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace mrv::http {

struct CancelToken::State {
    std::atomic<bool> fired{false};
    std::mutex mutex;
    std::vector<std::move_only_function<void()>> callbacks;
};

CancelToken CancelToken::make() {
    CancelToken token;
    token.state_ = std::make_shared<State>();
    return token;
}

// The flag is set and the list taken under one lock, but the callbacks run after it is released,
// so one that calls `on_fire` on the same token does not deadlock.
void CancelToken::fire() const {
    if (!state_) return;
    std::vector<std::move_only_function<void()>> callbacks;
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->fired.exchange(true)) return;
        callbacks.swap(state_->callbacks);
    }
    for (auto& callback : callbacks) callback();
}

bool CancelToken::fired() const { return state_ && state_->fired.load(); }

// The flag is read under the lock `fire` holds, so a callback either joins the list before it is
// taken or finds the token fired and runs here, on the caller's thread.
void CancelToken::on_fire(std::move_only_function<void()> callback) const {
    if (!state_) return;
    {
        const std::lock_guard lock(state_->mutex);
        if (!state_->fired.load()) {
            state_->callbacks.push_back(std::move(callback));
            return;
        }
    }
    callback();
}

}  // namespace mrv::http
