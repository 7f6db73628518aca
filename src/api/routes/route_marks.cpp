/*
 * Turns a request's via entries into the marks a route must meet, in request order, and settles
 * how the route ends. An entry is already passed, lies beyond the destination, or becomes a mark,
 * and a settled one leaves a record whichever it is. The destination then follows as a last
 * waypoint, unless the race's highest gate already ends the route at the finish. The first entry
 * that cannot be settled ends the work with a 400.
 */
#include "api/routes/route_marks.hpp"

#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "gates/gate_lines.hpp"
#include "geometry/wrap.hpp"

namespace mrv::api {
namespace {

// The race's highest enforced gate group, the line that ends it when the destination is its
// finish.
std::optional<std::uint32_t> highest_gate_group(const boat::Race& race) {
    const std::vector<std::uint32_t> groups = boat::gate_groups(race);
    if (groups.empty()) return std::nullopt;
    // Relies on gate_groups listing the groups in ascending order.
    return groups.back();
}

bool is_race_finish(const boat::Race& race, Position to) {
    // Wrapped so that two points on either side of the 180th meridian compare as close: 179.9996
    // less -179.9998 is 359.9994, which wraps to -0.0006 and is within the limit.
    const double dlon = geometry::wrap180(to.lon - race.finish.lon);
    return std::abs(to.lat - race.finish.lat) <= 0.001 && std::abs(dlon) <= 0.001;
}

// A waypoint beyond the destination gets its record but no mark, so the search never aims for it.
http::ApiResult<void> plain_waypoint(const Via& v, bool beyond, double via_radius, RouteMarks& out) {
    if (v.passed) return std::unexpected(http::bad_request("a waypoint is passed: `passed` is for a race's gate"));
    if (!beyond) out.marks.emplace_back(gates::Waypoint{v.lat, v.lon, via_radius});
    out.via.push_back({.gate = std::nullopt, .name = std::nullopt, .passed = false, .beyond = beyond});
    return {};
}

}  // namespace

http::ApiResult<RouteMarks> route_marks(const boat::Race* race, std::span<const Via> via, double via_radius,
                                        double radius, Position to, std::uint64_t dest_after) {
    RouteMarks out;
    std::optional<std::uint32_t> passed_group;
    // The group of the last mark appended when it was a gate group, else -1.
    std::int64_t last_appended_gate = -1;
    for (std::size_t i = 0; i < via.size(); ++i) {
        const Via& v = via[i];
        // dest_after counts the entries before the destination: with 2, entries 0 and 1 are on the
        // route and those from 2 on are beyond it.
        const bool beyond = i >= dest_after;
        if (!v.gate) {
            if (auto ok = plain_waypoint(v, beyond, via_radius, out); !ok) return std::unexpected(ok.error());
            // A waypoint beyond appended nothing, so the last mark is unchanged and so is this.
            if (!beyond) last_appended_gate = -1;
            continue;
        }
        const std::uint32_t g = *v.gate;
        if (race == nullptr) {
            return std::unexpected(
                http::bad_request(fmt::format("a waypoint names gate {} without a race: give `race`", g)));
        }
        const std::vector<const boat::Gate*> gates = boat::gates_of_group(*race, g);
        if (gates.empty()) {
            return std::unexpected(
                http::bad_request(fmt::format("the race {} has no gate {} (its gates: [{}])", race->id, g,
                                              fmt::join(boat::gate_groups(*race), ", "))));
        }
        // Looks through the whole list, so the contradiction is found whichever entry comes first.
        // A plain waypoint has no gate and never equals g.
        for (const Via& other : via) {
            if (other.gate == g && other.passed != v.passed) {
                return std::unexpected(http::bad_request(fmt::format("gate {} is both passed and to pass", g)));
            }
        }
        std::optional<gates::GateGroup> mark = gates::gate_lines(static_cast<std::int32_t>(g), gates);
        if (!mark) return std::unexpected(http::bad_request(fmt::format("the race {} has no gate {}", race->id, g)));
        if (v.passed) {
            // Keeps the highest group passed, whatever the order: 2, 5, 3 leaves 5.
            if (!passed_group || g > *passed_group) {
                passed_group = g;
                out.gate_passed = *mark;
            }
        } else if (!beyond) {
            out.marks.emplace_back(*mark);
            last_appended_gate = g;
        } else if (out.gate_beyond.empty()) {
            // Only the first gate beyond is kept; later ones leave just their record.
            out.gate_beyond.push_back(*mark);
        }
        out.via.push_back({.gate = g, .name = mark->name, .passed = v.passed, .beyond = beyond});
    }

    out.destination_radius = radius;
    if (race != nullptr && is_race_finish(*race, to)) {
        // At the finish the race's own radius replaces the requested one, and a missing or zero
        // radius becomes 1 NM.
        out.destination_radius = race->finish_radius && *race->finish_radius > 0 ? *race->finish_radius : 1.0;
        const std::optional<std::uint32_t> highest = highest_gate_group(*race);
        // The std::get below cannot fail: a value other than -1 means that the last mark is a gate
        // group. The group stays in the marks and no waypoint follows it.
        if (highest && last_appended_gate == std::int64_t(*highest)) {
            out.finish_line = std::get<gates::GateGroup>(out.marks.back());
            return out;
        }
    }
    out.marks.emplace_back(gates::Waypoint{to.lat, to.lon, out.destination_radius});
    return out;
}

}  // namespace mrv::api
