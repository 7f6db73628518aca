/*
 * Gives a request the shared land index, an empty handle when land is switched off, or an
 * unavailable error while none exists.
 */
#include "api/request_land.hpp"

#include <string>

namespace mrv::api {

http::ApiResult<feed::SharedLand> land_for_request(const ApiState& state, bool no_land) {
    if (no_land || state.feed.land_off) return feed::SharedLand{};
    feed::SharedLand land = feed::land_index(state.feed);
    if (!land) return std::unexpected(http::unavailable(std::string(kNoLandYet)));
    return land;
}

}  // namespace mrv::api
