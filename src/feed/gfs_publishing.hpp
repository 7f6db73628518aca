#pragma once
// Whether GFS is publishing a cycle now, which makes the fetch loop fill its wait with quick
// GFS passes so that the new run reaches the map lead by lead.
#include "feed/feed_state.hpp"
#include "feed/fetch_plan.hpp"

namespace mrv::feed {

// True while the cycle the gfs status shows is incomplete, until an hour after its last leads
// are due; or, for a newer cycle no pass has taken up yet, from ten minutes before its first
// leads are due until an hour after its last. Never when gfs is not enabled or the quick passes
// are off. The answer is also written to the gfs entry's `publishing`.
bool gfs_publishing(FeedState& state, const FetchLoopConfig& config);

}  // namespace mrv::feed
