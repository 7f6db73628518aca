#pragma once
// Holding the archive in bounds, between the fetch loop's passes on the loop's own catalogue
// connection: cycles older than the days kept go (never a GFS cycle the wind store still
// holds), and the models taken out of the plan lose their runs, archive and status entry.
#include <chrono>
#include <cstdint>
#include <optional>

#include "feed/feed_state.hpp"
#include "fetch/catalogue.hpp"

namespace mrv::feed {

// `now` less the days kept; none when that falls before the earliest date the calendar can
// write, which keeps everything.
std::optional<std::chrono::sys_seconds> keep_cutoff(std::chrono::sys_seconds now, std::uint32_t keep_days);

// Reads only the plan's keep_days and keep_gfs. Every model is pruned, planned or not.
void keep_archive(FeedState& state, fetch::Catalogue& catalogue, const FetchPlan& plan);

// Takes the plan's dropped models and deletes each one not put back since (never gfs).
void drop_unfetched_models(FeedState& state, fetch::Catalogue& catalogue);

}  // namespace mrv::feed
