#pragma once
// Which run answers a request. The GFS runs are in memory in the run store; runs of the other
// models are read from the archive when asked for and kept in a small cache. These functions
// block (they read SQLite and may decode a run): handlers call them on the blocking pool.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "api/weather/others_cache.hpp"
#include "base/named_lock.hpp"
#include "base/time_forms.hpp"
#include "fetch/cycle.hpp"
#include "fetch/model.hpp"
#include "fetch/shared_catalogue.hpp"
#include "http/api_error.hpp"
#include "wind/wind_store.hpp"

namespace mrv::api {

// The parts of the API's state that the lookup reads, each with its lock.
struct RunLookup {
    std::filesystem::path data_dir;
    fetch::SharedCatalogue& catalogue;  // "catalogue lock" inside
    const NamedSharedMutex& runs_lock;
    const wind::WindStore& runs;
    const NamedMutex& others_lock;
    OthersCache& others;
    std::function<Instant()> now;  // the present, in UTC
};

// A run that may be null, as the shared run errors take it.
inline std::optional<wind::SharedRun> present(wind::SharedRun run) {
    if (!run) return std::nullopt;
    return run;
}

// The run of a model other than GFS: the given cycle, else the model's default complete cycle;
// from the cache, or read from the archive and decoded (one decode per run however many
// requests miss it at once, at most two decodes at a time).
http::ApiResult<wind::SharedRun> load_other_run(const RunLookup& lookup, const fetch::Model& model,
                                                std::optional<fetch::Cycle> cycle);

// The one run a request's model and cycle texts name: for GFS the store's run of the cycle, or
// its newest run; for another model its run through `load_other_run`.
http::ApiResult<wind::SharedRun> resolve_model_run(const RunLookup& lookup, std::optional<std::string_view> model,
                                                   std::optional<std::string_view> cycle);

// A cycle text read for a lookup: 400 with the cycle parser's outermost message.
http::ApiResult<std::optional<fetch::Cycle>> cycle_param(std::optional<std::string_view> text);

}  // namespace mrv::api
