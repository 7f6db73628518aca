#pragma once
// What the runs answer says of the models and of the runs in memory: each model's static facts
// and its newest complete cycle in the archive, one object per loaded run, and the cycle that a
// model's answers use by default.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "fetch/cycle.hpp"
#include "fetch/model.hpp"
#include "fetch/shared_catalogue.hpp"
#include "http/api_error.hpp"
#include "wind/catalogued_runs.hpp"
#include "wind/run.hpp"

namespace mrv::api {

using Json = nlohmann::ordered_json;

// The six model objects in the model table's order, read under one hold of "catalogue lock".
// `fetched`: the models the fetch plan fetches; `gfs_leads`: the plan's GFS lead hours.
http::ApiResult<Json> runs_body(std::span<const fetch::Model* const> fetched, std::span<const std::uint32_t> gfs_leads,
                                fetch::SharedCatalogue& catalogue);

// Runs of lead hours as [{"to", "every"}]: a step kept while it stays the same.
Json lead_steps(std::span<const std::uint32_t> leads);

// One object per run, appended to `out` in the list's order; `delay` is the game delay.
void run_json(std::span<const wind::SharedRun> runs, std::chrono::nanoseconds delay, Json& out);

// The cycle a model's answers use when none is asked for: the newest complete cycle that has
// its first 48 hours (or all its leads, for a shorter run), else the newest complete cycle;
// none without a complete cycle. 500 when the catalogue cannot be read.
http::ApiResult<std::optional<fetch::Cycle>> complete_cycles(fetch::SharedCatalogue& catalogue,
                                                             const fetch::Model& model);

// The same choice among cycles already read.
std::optional<fetch::Cycle> default_cycle(std::span<const wind::CompleteRun> complete, const fetch::Model& model);

}  // namespace mrv::api
