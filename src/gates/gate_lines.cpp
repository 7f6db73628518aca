/*
 * Turns a group's gates into one shared list of prepared lines with a name, and finds how far a
 * position is from the nearest of them.
 */
#include "gates/gate_lines.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <fmt/format.h>

namespace mrv::gates {

std::optional<GateGroup> gate_lines(std::int32_t group, std::span<const boat::Gate* const> gates) {
    if (gates.empty()) return std::nullopt;
    GateGroup out;
    const boat::Gate* named = nullptr;
    auto lines = std::make_shared<std::vector<GateLine>>();
    lines->reserve(gates.size());
    for (const boat::Gate* gate : gates) {
        // Keeps the first named gate only; later names are ignored.
        if (named == nullptr && gate->name) named = gate;
        lines->push_back(gate_line(*gate));
    }
    out.name = named != nullptr ? *named->name : fmt::format("gate {}", group);
    out.lines = std::move(lines);
    return out;
}

std::optional<GateGroup> gate_lines(std::int32_t group, std::span<const boat::Gate> gates) {
    std::vector<const boat::Gate*> refs;
    refs.reserve(gates.size());
    for (const boat::Gate& gate : gates) refs.push_back(&gate);
    // The pointers refer to the caller's gates and are needed only during this call, which builds
    // separate lines from them.
    return gate_lines(group, refs);
}

double gate_group_distance(const GateGroup& group, double lat, double lon) {
    // Stays infinite when the group has no list, an empty one, or no usable distance.
    double best = std::numeric_limits<double>::infinity();
    if (!group.lines) return best;
    for (const GateLine& line : *group.lines) {
        const double d = line.distance_nm(lat, lon);
        if (!std::isnan(d) && d < best) best = d;
    }
    return best;
}

}  // namespace mrv::gates
