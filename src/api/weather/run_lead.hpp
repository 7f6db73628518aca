#pragma once
// The lead a request names, found among a run's leads.
#include <cstddef>
#include <cstdint>

#include "http/api_error.hpp"
#include "wind/run.hpp"

namespace mrv::api {

// The index of the lead in the run; 404 "lead 7 h is not in the run (leads [0, 3, ...])" otherwise.
http::ApiResult<std::size_t> requested_lead(const wind::Run& run, std::uint32_t lead);

}  // namespace mrv::api
