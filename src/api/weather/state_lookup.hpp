#pragma once
// The run lookup and the runs answer's pieces over the supply's state and the other models' runs.
#include <optional>

#include "api/others_store.hpp"
#include "api/weather/run_lookup.hpp"
#include "api/weather/runs_body.hpp"
#include "feed/feed_state.hpp"

namespace mrv::api {

// The feed's store, catalogue and clock and the kept runs of other models, with their locks;
// valid while both live.
RunLookup run_lookup(feed::FeedState& feed, OthersStore& others);

// The six model objects, from a copy of the fetch plan taken before "catalogue lock".
http::ApiResult<Json> runs_body(feed::FeedState& feed);

// The model's default cycle in the feed's catalogue.
http::ApiResult<std::optional<fetch::Cycle>> complete_cycles(feed::FeedState& feed, const fetch::Model& model);

}  // namespace mrv::api
