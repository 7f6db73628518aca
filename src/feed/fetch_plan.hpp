#pragma once
// What the fetch loop is asked to fetch (changed by a settings change) and the loop's own
// settings, fixed at start.
#include <cstdint>
#include <vector>

#include "fetch/duration_text.hpp"
#include "fetch/lead_list.hpp"
#include "fetch/mirror.hpp"
#include "fetch/mirror_overrides.hpp"
#include "fetch/model.hpp"

namespace mrv::feed {

struct FetchPlan {
    std::vector<const fetch::Model*> models;  // each model once, in the order configured
    fetch::LeadList gfs_leads;
    std::vector<const fetch::Model*> dropped_models;  // no longer fetched; their runs still to delete
    std::uint32_t keep_days = 3;
    bool keep_gfs = false;
};

struct FetchLoopConfig {
    std::vector<fetch::Mirror> gfs_mirrors;
    fetch::WholeSeconds every{};
    fetch::WholeSeconds gfs_every_publishing{};
    std::uint64_t workers = 1;  // at least 1
    bool display_on_demand = false;
    fetch::MirrorOverrides mirror_overrides;  // tests only: see ApiConfig
};

}  // namespace mrv::feed
