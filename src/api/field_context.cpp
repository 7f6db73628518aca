#include "api/field_context.hpp"

namespace mrv::api {

FieldContext field_context(ApiState& state) {
    // The on-demand worker's wait is bound here once the worker runs; without one, nothing waits.
    return FieldContext{state.data_dir, state.catalogue, state.fields_lock, state.fields, OnDemandWait{}};
}

}  // namespace mrv::api
