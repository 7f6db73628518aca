#pragma once
// The download client of one model as the fetch loop uses it: GFS from the configured GFS
// mirrors, every other model from its own (or, in tests, the loopback host standing in).
#include "base/error.hpp"
#include "feed/fetch_plan.hpp"
#include "fetch/mirror_fetch.hpp"
#include "fetch/model.hpp"

namespace mrv::feed {

// 3 attempts a mirror, 120 s a request.
Result<fetch::FetchClient> build_model_client(const FetchLoopConfig& config, const fetch::Model& model);

}  // namespace mrv::feed
