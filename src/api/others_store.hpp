#pragma once
// The runs of other models kept for requests, beside their lock. The route work, the map's
// readouts and the supply (which says which runs the archive dropped) share it.
#include "api/weather/others_cache.hpp"
#include "base/named_lock.hpp"

namespace mrv::api {

struct OthersStore {
    NamedMutex others_lock{"others lock"};
    OthersCache cache;
};

}  // namespace mrv::api
