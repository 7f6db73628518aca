#pragma once
// The display values of a weather series: each (lead, kind) field taken from the cache or decoded
// once, several at once on the data-parallel pool, sampled at the points that need that lead and
// blended in time. Missing messages are only queued for fetching; nothing waits for them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "fetch/cycle.hpp"
#include "fetch/model.hpp"
#include "fields/field_cache.hpp"
#include "wind/run.hpp"

namespace mrv::api {

// Where one point falls in the run.
struct PointPlace {
    std::size_t first = 0;  // lead index
    std::size_t second = 0;  // lead index
    bool second_used = false;  // the indices differ and the weight is not 0
    float weight = 0;  // the second lead's share
    wind::GridCell cell;
};

// Clouds, rain, temp and snow at one point, in that order.
using DisplayValues = std::array<std::optional<float>, 4>;

// Lead index, ascending, to the points that need it, each list ascending.
using LeadGroups = std::map<std::size_t, std::vector<std::size_t>>;

// Queues the fetching of a model's cycle at the given lead hours; waits for nothing.
using OnDemandQueue =
    std::function<void(const fetch::Model& model, fetch::Cycle cycle, std::span<const std::uint32_t> leads)>;

LeadGroups group_points_by_lead(std::span<const PointPlace> places);

// One DisplayValues per place, in order; an error only when the catalogue cannot be read.
// Fields decoded here are not cached. `queue` is empty when display fields are not fetched on
// demand.
Result<std::vector<DisplayValues>> weather_series(const fields::FieldContext& context, const OnDemandQueue& queue,
                                                  const wind::Run& run, std::span<const PointPlace> places);

}  // namespace mrv::api
