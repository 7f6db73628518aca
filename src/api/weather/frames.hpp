#pragma once
// The moments of a time window at which the game's wind moves from one stored field to the
// next: every whole hour whose wind comes from a stored lead of the run in force (and, while
// a new run is blended in, of the run blended out).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/weather/run_lookup.hpp"
#include "http/api_error.hpp"
#include "wind/run_blend.hpp"

namespace mrv::api {

// The query's texts as sent; none for an absent key.
struct FramesQuery {
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> model;
    std::optional<std::uint64_t> step;
};

inline constexpr std::chrono::seconds kDefaultFramesSpan{1382400};  // 16 days
inline constexpr std::chrono::seconds kMaxFramesSpan{1728000};  // 20 days

// The frames of the blend from the hour at or before `from` to the hour at or after `to`
// (whole seconds since 1970), with the wind step in hours.
nlohmann::ordered_json blend_frames(const wind::RunBlend& blend, std::int64_t from, std::int64_t to,
                                    std::uint32_t step);

// The answer {model, run, frames}, or the first check that fails.
http::ApiResult<nlohmann::ordered_json> get_frames(const RunLookup& lookup, const FramesQuery& query);

}  // namespace mrv::api
