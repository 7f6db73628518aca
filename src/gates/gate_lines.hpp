#pragma once
// A race's gate group as the search passes it: one mark of alternative lines.
#include <cstdint>
#include <optional>
#include <span>

#include "boat/race.hpp"
#include "gates/gate_line.hpp"
#include "gates/search_mark.hpp"

namespace mrv::gates {

// The lines of a group's gates, in order, named after the first gate that has a name, else
// "gate <group>"; none for no gates.
std::optional<GateGroup> gate_lines(std::int32_t group, std::span<const boat::Gate* const> gates);
std::optional<GateGroup> gate_lines(std::int32_t group, std::span<const boat::Gate> gates);

// The smallest distance in NM from the position to one of the group's lines, skipping a
// distance that is not a number; +inf for a group without lines.
double gate_group_distance(const GateGroup& group, double lat, double lon);

}  // namespace mrv::gates
