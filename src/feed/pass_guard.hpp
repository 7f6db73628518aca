#pragma once
// Clears a model's pass progress when the pass that found a cycle ends, however it ends
// (success, an error, or the pass dropped at one of its waits).
#include <string_view>

#include "feed/fetch_status.hpp"

namespace mrv::feed {

class PassGuard {
public:
    PassGuard(FetchStatus& status, std::string_view model) : status_(&status), model_(model) {}
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;
    ~PassGuard() {
        update_model_status(*status_, model_, [](ModelStatus& s) { s.pass.reset(); });
    }

private:
    FetchStatus* status_;
    std::string_view model_;
};

// The pass's `what` becomes "load" (a run is being read into memory); nothing without a pass.
inline void mark_loading(FetchStatus& status, std::string_view model) {
    update_model_status(status, model, [](ModelStatus& s) {
        if (s.pass) s.pass->what = "load";
    });
}

}  // namespace mrv::feed
