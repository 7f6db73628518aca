#include "api/state_lookup.hpp"

namespace mrv::api {

RunLookup run_lookup(ApiState& state) {
    return {state.data_dir,   state.catalogue, state.runs_lock, state.runs,
            state.others_lock, state.others,   [&state] { return state.clock.now(); }};
}

}  // namespace mrv::api
