#include "api/on_demand_job.hpp"

namespace mrv::api {

// The worker's own reading of its job joins here once the worker exists; until then there is
// never a job to show.
std::optional<PassProgress> on_demand_job(const ApiState& /*state*/) { return std::nullopt; }

}  // namespace mrv::api
