/*
 * Picks the land for a request: a null pointer with land turned off, else the feed's index or an
 * error.
 */
#include "api/routes/request_land.hpp"

#include <string>

namespace mrv::api {

http::ApiResult<feed::SharedLand> land_for_request(const feed::FeedState& feed, bool no_land) {
    if (no_land || feed.land_off) return feed::SharedLand{};
    feed::SharedLand land = feed::land_index(feed);
    if (!land) return std::unexpected(http::unavailable(std::string(kNoLandYet)));
    return land;
}

}  // namespace mrv::api
