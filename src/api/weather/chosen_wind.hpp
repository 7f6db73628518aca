#pragma once
// The wind a request was answered with, and its run object in the answers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fetch/cycle.hpp"
#include "wind/run_blend.hpp"
#include "wind/wind_source.hpp"

namespace mrv::api {

struct ChosenWind {
    wind::WindSource source;  // one run, or the game's blend
    std::optional<std::vector<wind::WindSegment>> segments;  // only for the game's blend
    std::string model;  // "gfs" for the blend, else the run's model
    fetch::Cycle cycle{};  // the run's, or the blend's newest run's
    double end = 0;  // seconds since 1970: the last instant the wind covers
    std::uint32_t last_lead = 0;  // hours, of that run
};

// The blend a source reads, through any offsets; null when it reads one run.
const wind::RunBlend* blend_of(const wind::WindSource& source);

// One run alone: its cycle, its last lead and the end they make.
ChosenWind run_last_time(wind::SharedRun run);

// The run object: model, cycle, lastLead, end, wind ("game" with segments, else "newest"), the
// blend's step when the source is a blend under any offsets, and the segments.
nlohmann::ordered_json wind_source_json(const ChosenWind& chosen);

}  // namespace mrv::api
