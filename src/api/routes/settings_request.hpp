#pragma once
// The settings a route request may carry, and how they change the defaults: in a fixed
// order, refusing some values and clamping others.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "search/search_settings.hpp"

namespace mrv::api {

// Every value is none when the request leaves it out.
struct SettingsRequest {
    std::optional<std::vector<search::RequestedTier>> steps;
    std::optional<std::uint64_t> sectors;
    std::optional<std::uint64_t> max_sectors;
    std::optional<std::uint64_t> labels;
    std::optional<bool> tack_key;
    std::optional<double> fan;  // degrees
    std::optional<double> box_margin;  // degrees
    std::optional<double> lat_min;  // degrees
    std::optional<double> lat_max;  // degrees
    std::optional<double> refine;
    std::optional<double> substep_minutes;
    std::optional<double> order_cost;  // NM
    std::optional<bool> whole_degrees;
    std::optional<bool> course;
    std::optional<double> mark_step_minutes;
    std::optional<bool> midpoint;
};

// The settings changed by a request's settings object; the message of a refused value
// begins with "settings.".
Result<search::SearchSettings> apply_settings_request(search::SearchSettings settings, const SettingsRequest& request);

}  // namespace mrv::api
