#pragma once
// A request's cancellation token: it fires once, when the client that sent the request goes
// away, so work done for nobody can stop.
#include <functional>
#include <memory>

namespace mrv::http {

class CancelToken {
public:
    // A token that can fire.
    static CancelToken make();

    // Fires the token: runs every callback once, on this thread. Later calls do nothing.
    void fire() const;
    [[nodiscard]] bool fired() const;
    // Runs `callback` when the token fires, or at once when it has fired already. A token made
    // by default never fires, and its callbacks never run.
    void on_fire(std::move_only_function<void()> callback) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace mrv::http
