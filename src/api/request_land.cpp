#include "api/request_land.hpp"

#include <string>

namespace mrv::api {

http::ApiResult<SharedLand> land_for_request(const ApiState& state, bool no_land) {
    if (no_land || state.land_off) return SharedLand{};
    SharedLand land = land_index(state);
    if (!land) return std::unexpected(http::unavailable(std::string(kNoLandYet)));
    return land;
}

}  // namespace mrv::api
