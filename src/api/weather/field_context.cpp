/*
 * Joins the feed's folder and catalogue to the map's field cache and lock.
 */
#include "api/weather/field_context.hpp"

#include <utility>

#include "feed/on_demand_worker.hpp"

namespace mrv::api {

fields::FieldContext field_context(feed::FeedState& feed, FieldStore& fields) {
    // Without an on-demand worker, nothing waits.
    fields::OnDemandWait wait;
    if (feed.on_demand) {
        // The worker's pointer is copied into the wait, which then holds no reference to `feed`.
        wait = [worker = feed.on_demand](const fetch::Model& model, fetch::Cycle cycle,
                                         std::span<const std::uint32_t> leads) {
            return feed::await_on_demand(*worker, model, cycle, leads);
        };
    }
    return fields::FieldContext{feed.data_dir, feed.catalogue, fields.fields_lock, fields.cache, std::move(wait)};
}

}  // namespace mrv::api
