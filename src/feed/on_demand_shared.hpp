#pragma once
// What the on-demand worker shares with the jobs it runs: the job shown in progress and where
// downloads come from.
#include <optional>
#include <vector>

#include "base/named_lock.hpp"
#include "feed/fetch_status.hpp"
#include "fetch/mirror.hpp"
#include "fetch/mirror_overrides.hpp"

namespace mrv::feed {

struct CurrentJob {
    NamedMutex lock{"on-demand lock"};
    std::optional<PassProgress> pass;  // only for jobs of 3 units or more
};

// Where the worker downloads from: GFS from the configured mirrors, any other model from its
// own (or, in tests, the loopback host standing in for them).
struct OnDemandSources {
    std::vector<fetch::Mirror> gfs_mirrors;
    fetch::MirrorOverrides mirror_overrides;
};

}  // namespace mrv::feed
