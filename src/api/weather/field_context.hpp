#pragma once
// The field cache's view of the supply's catalogue and the map's fields, for the handlers that
// read display fields.
#include "api/field_store.hpp"
#include "feed/feed_state.hpp"
#include "fields/field_cache.hpp"

namespace mrv::api {

// The on-demand wait is empty while the feed has no worker.
fields::FieldContext field_context(feed::FeedState& feed, FieldStore& fields);

}  // namespace mrv::api
