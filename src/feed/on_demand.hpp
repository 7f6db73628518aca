#pragma once
// The worker that fetches display fields when the map asks for them; the state holds a handle,
// absent while no worker runs.
#include <memory>

namespace mrv::feed {

class OnDemandWorker;

using OnDemandHandle = std::shared_ptr<OnDemandWorker>;

}  // namespace mrv::feed
