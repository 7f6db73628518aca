#pragma once
// A settings change reaching the fetch loop: the new models, GFS lead hours and days kept go
// into the plan, the status follows, and the loop is woken once when anything changed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "feed/feed_state.hpp"

namespace mrv::feed {

struct SettingsApplied {
    std::vector<std::string> added;  // in the new plan's order
    std::vector<std::string> removed;  // in the old plan's order
    bool steps = false;  // the GFS lead hours changed
    bool keep_days = false;  // the days kept changed

    friend bool operator==(const SettingsApplied&, const SettingsApplied&) = default;
};

// {"added": [...], "removed": [...], "steps": bool, "keepDays": bool}
nlohmann::ordered_json settings_applied_json(const SettingsApplied& applied);

// The lead text is read first, then the ids (ignoring case; gfs always first, repeats
// dropped). With fetching off nothing changes and the answer is empty.
Result<SettingsApplied> update_fetch_plan(FeedState& state, const std::vector<std::string>& models,
                                          std::string_view gfs_leads, std::uint32_t keep_days);

// The leads a model's cycle is planned with: the plan's GFS hours, else the model's own
// schedule for its first fetched cycle hour.
std::uint64_t planned_lead_count(const fetch::Model& model, const fetch::LeadList& gfs_leads);

}  // namespace mrv::feed
