#pragma once
// The models of the downloads answer: for each of the six models whether it is fetched or
// retiring, its fetch status, its on-demand job, what the catalogue holds of it and, for GFS,
// the runs in memory. Built from copies taken one lock at a time, with no lock held.
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "feed/fetch_plan.hpp"
#include "feed/fetch_status.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/cycle.hpp"

namespace mrv::api {

struct DownloadsSnapshot {
    std::vector<fetch::ModelSummary> summary;  // "catalogue lock"
    feed::FetchPlan plan;  // "plan lock"
    std::map<std::string_view, feed::ModelStatus> statuses;  // "fetch status"
    std::vector<fetch::Cycle> in_memory;  // "runs lock": the GFS runs' cycles, oldest first
    std::optional<feed::PassProgress> on_demand;  // the on-demand worker's job, when it has one
};

// One object a model, in the order of the model table; it cannot fail.
nlohmann::ordered_json downloads_json(const DownloadsSnapshot& snapshot);

}  // namespace mrv::api
