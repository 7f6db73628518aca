/*
 * Unpacks the feed state and the store of other runs into the separate parts that the run lookup
 * and the runs answer take.
 */
#include "api/weather/state_lookup.hpp"

namespace mrv::api {

RunLookup run_lookup(feed::FeedState& feed, OthersStore& others) {
    // The last member reads the feed's clock afresh on each call.
    return {feed.data_dir, feed.catalogue, feed.runs_lock, feed.runs, others.others_lock, others.cache, [&feed] {
                return feed.clock.now();
            }};
}

http::ApiResult<Json> runs_body(feed::FeedState& feed) {
    const feed::FetchPlan plan = feed::current_plan(feed);
    return runs_body(plan.models, plan.gfs_leads, feed.catalogue);
}

http::ApiResult<std::optional<fetch::Cycle>> complete_cycles(feed::FeedState& feed, const fetch::Model& model) {
    return complete_cycles(feed.catalogue, model);
}

}  // namespace mrv::api
