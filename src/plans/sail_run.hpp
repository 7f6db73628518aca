#pragma once
// A programme sailed minute by minute from a start, cut where it first crosses land.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "land/land_index.hpp"
#include "plans/program_order.hpp"
#include "search/boat_setup.hpp"
#include "search/step_records.hpp"
#include "wind/wind_source.hpp"

namespace mrv::plans {

enum class SailEnd : std::uint8_t { length = 0, land = 1, wind = 2 };

struct SailTrack {
    std::vector<search::ProjectionPoint> records;  // the start first
    SailEnd end = SailEnd::length;
    std::optional<std::string> stopped;  // why the wind could not be read
};

// The programme sailed from `start` (set up first from the wind there when asked), ended at
// `end`, where the wind ends, or before the first step that crosses land.
SailTrack sail_run(const search::BoatSetup& setup, const wind::WindSource& wind, const land::LandIndex* land,
                   search::SailState start, bool auto_sail, bool auto_tack, search::OrderKind first_kind,
                   double first_value, std::span<const ProgramOrder> orders, double end);

}  // namespace mrv::plans
