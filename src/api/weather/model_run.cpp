// The one run a request names by its model and cycle.
#include "api/request_params.hpp"
#include "api/weather/run_errors.hpp"
#include "api/weather/run_lookup.hpp"

namespace mrv::api {

// An absent cycle is no error: it yields an empty optional, which callers take as the default run.
// Text that does not parse gives 400.
http::ApiResult<std::optional<fetch::Cycle>> cycle_param(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    auto cycle = fetch::parse_cycle(*text);
    if (!cycle) return std::unexpected(http::bad_request(cycle.error().message()));
    return *cycle;
}

// Both parameters are checked before any run is looked up. Models other than GFS go through the
// cache and catalogue; GFS runs come from the loaded set.
http::ApiResult<wind::SharedRun> resolve_model_run(const RunLookup& lookup, std::optional<std::string_view> model_text,
                                                   std::optional<std::string_view> cycle_text) {
    auto model = model_param(model_text);
    if (!model) return std::unexpected(std::move(model.error()));
    auto cycle = cycle_param(cycle_text);
    if (!cycle) return std::unexpected(std::move(cycle.error()));
    if ((*model)->id != "gfs") return load_other_run(lookup, **model, *cycle);

    // The read lock is held until return, so the set cannot change between the search and the
    // taking of the shared pointer.
    auto held = lookup.runs_lock.read();
    if (*cycle) return cycle_not_loaded(present(lookup.runs.get(**cycle)), Instant(**cycle));
    return no_run_loaded(present(wind::newest_run(lookup.runs)));
}

}  // namespace mrv::api
