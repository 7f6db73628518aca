/*
 * Finds a lead's index in a run; a lead the run lacks is refused with the list of those it has,
 * not moved to a neighbour.
 */
#include "api/weather/run_lead.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace mrv::api {

http::ApiResult<std::size_t> requested_lead(const wind::Run& run, std::uint32_t lead) {
    const wind::LeadIndex at = run.lead_index(lead);
    if (!at.found) {
        return std::unexpected(
            http::not_found(fmt::format("lead {} h is not in the run (leads [{}])", lead, fmt::join(run.leads, ", "))));
    }
    return at.index;
}

}  // namespace mrv::api
