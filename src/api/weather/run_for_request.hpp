#pragma once
// The wind of a route, a sail run, a projection or a readout: for GFS the loaded runs blended
// the way the game reads them, chosen by what the game has in use now; for another model one
// run, which must cover the start.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "api/weather/chosen_wind.hpp"
#include "api/weather/run_lookup.hpp"
#include "base/error.hpp"
#include "http/api_error.hpp"
#include "wind/wind_source.hpp"

namespace mrv::api {

// `start` and `until` are seconds since 1970; `until` bounds the segments only; `step` is the
// blend's wind step in hours (0 counts as 1).
http::ApiResult<ChosenWind> run_for_request(const RunLookup& lookup, const fetch::Model& model,
                                            std::optional<std::string_view> cycle, double start, double until,
                                            std::uint32_t step);

// The runs the game blends now: those whose cycle is due at `now` with the delay, and those
// that reach two days whatever their cycle; every run when none of them reaches two days.
std::vector<wind::SharedRun> select_runs(std::vector<wind::SharedRun> runs, Instant now,
                                         std::chrono::nanoseconds delay);

// Whether the run's leads reach the instant: from its first lead included to its last excluded.
bool run_covers(const wind::Run& run, double t);

// The blend of a held route's runs, found again by their cycles; the caller holds "runs lock"
// for reading. Fails with "the run of {cycle} is no longer held" or the blend's own message.
Result<wind::WindSource> sail_wind_source(std::span<const fetch::Cycle> cycles, std::chrono::nanoseconds delay,
                                          std::uint32_t step, const wind::WindStore& store);

}  // namespace mrv::api
