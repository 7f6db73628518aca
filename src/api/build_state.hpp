#pragma once
// Builds the API's shared state from its configuration, once, at start.
#include <memory>
#include <optional>

#include "api/api_config.hpp"
#include "api/api_state.hpp"
#include "base/error.hpp"
#include "feed/fetch_plan.hpp"
#include "feed/utc_clock.hpp"

namespace mrv::api {

struct BuiltState {
    std::shared_ptr<ApiState> state;
    std::optional<feed::FetchLoopConfig> fetch_loop;  // present exactly when fetching is on
};

// Opens the catalogue, loads the newest GFS runs, the rules and the land index, reads the plan
// and the fetch loop's settings. The first failure ends it and nothing is kept. `clock` is the
// state's clock (the real one unless a test starts it elsewhere).
Result<BuiltState> build_state(const ApiConfig& config, feed::UtcClock clock = {});

}  // namespace mrv::api
