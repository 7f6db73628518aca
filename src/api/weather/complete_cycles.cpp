/*
 * Chooses a model's default cycle from its complete runs. The runs are gathered and judged inside
 * one call on the shared catalogue, and a failed read becomes an internal error.
 */
#include "api/weather/runs_body.hpp"

#include <algorithm>

#include "fetch/wind_catalogue.hpp"

namespace mrv::api {
namespace {

std::uint32_t hour_of_day(fetch::Cycle cycle) {
    using namespace std::chrono;
    return std::uint32_t(duration_cast<hours>(cycle - floor<days>(cycle)).count());
}

}  // namespace

std::optional<fetch::Cycle> default_cycle(std::span<const wind::CompleteRun> complete, const fetch::Model& model) {
    if (complete.empty()) return std::nullopt;
    for (auto it = complete.rbegin(); it != complete.rend(); ++it) {
        const fetch::LeadList planned = model.lead_hours(hour_of_day(it->cycle));
        // The run must reach 48 h or the last lead planned for its hour, whichever is less: a plan
        // to 120 asks for 48, one to 36 asks for 36, and an empty plan for 0.
        const std::uint32_t threshold = planned.empty() ? 0 : std::min<std::uint32_t>(48, planned.back());
        if (it->leads.back() >= threshold) return it->cycle;
    }
    // No run reaches its threshold, so the last one listed is better than none.
    return complete.back().cycle;
}

http::ApiResult<std::optional<fetch::Cycle>> complete_cycles(fetch::SharedCatalogue& catalogue,
                                                             const fetch::Model& model) {
    return catalogue.with([&](fetch::Catalogue& c) -> http::ApiResult<std::optional<fetch::Cycle>> {
        fetch::WindCatalogue view(c);
        const wind::WindModel wind_model = fetch::wind_model(model);
        auto catalogued = wind::catalogued_runs(view, wind_model);
        if (!catalogued) return std::unexpected(http::internal_error(catalogued.error()));
        const std::vector<wind::CompleteRun> complete = wind::complete_runs(*catalogued, wind_model);
        return default_cycle(complete, model);
    });
}

}  // namespace mrv::api
