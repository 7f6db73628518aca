/*
 * Cuts gate lines into evenly spaced samples, tests each against land and zones, and turns the
 * open stretches into aiming points. Both samplers take their step count from the same helper, so
 * for one line and spacing they test the same positions. Ground between two samples is not looked
 * at, so an obstacle narrower than the step can go unnoticed. Groups made from the open pieces can
 * be handed on to become targets, where the order of the lines matters because the first one
 * supplies the aim.
 */
#include "gates/gate_targets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "base/fatal.hpp"
#include "gates/zone_set.hpp"
#include "geometry/wrap.hpp"
#include "land/land_index.hpp"

namespace mrv::gates {
namespace {

constexpr std::size_t kMinParts = 8;
constexpr std::size_t kMaxParts = 20'000;

// The line cut into n equal parts: n = ceil(length / spacing), at least 8, at most 20 000.
struct Sampling {
    std::size_t n = kMinParts;
    double length = 0;  // NM, great circle between the ends
};

// A 10.5 NM line at spacing 1 gives 11 parts, hence 12 samples. Once the upper cap applies, the
// real step is longer than `spacing`.
Sampling sampling(const GateLine& line, double spacing) {
    Sampling s;
    s.length = geometry::distance_nm(line.from.lat, line.from.lon, line.to.lat, line.to.lon);
    const double parts = std::ceil(s.length / spacing);
    // NaN and anything below 8 give 8; the comparison keeps the conversion in range.
    if (parts > double(kMaxParts)) s.n = kMaxParts;
    else if (parts > double(kMinParts)) s.n = static_cast<std::size_t>(parts);
    return s;
}

}  // namespace

bool OpenWater::open(double lat, double lon) const {
    if (land != nullptr && land->land_at(lat, lon)) return false;
    return zones == nullptr || zones->zone_at(lat, lon) == nullptr;
}

std::vector<boat::LatLon> gate_water_points(const GateLine& line, const OpenWater& water, double spacing,
                                            double window) {
    const Sampling s = sampling(line, spacing);
    std::vector<boat::LatLon> out;
    double first = 0;
    for (std::size_t i = 0; i <= s.n; ++i) {
        const double f = double(i) / double(s.n);
        const boat::LatLon p = line.point_at(f);
        // A closed sample is skipped without ending the walk, so open points beyond an obstacle
        // still count while they lie within the window.
        if (!water.open(p.lat, p.lon)) continue;
        const double at = f * s.length;
        if (out.empty()) {
            first = at;
        } else if (!(at <= first + window)) {
            break;
        }
        out.push_back(p);
    }
    return out;
}

std::vector<GateLine> open_gate_pieces(const GateLine& line, const OpenWater& water, double spacing) {
    const Sampling s = sampling(line, spacing);
    std::vector<GateLine> out;
    // The open run's first sample, when in one: a flag and an index rather than an optional,
    // which g++ 12 reports as read uninitialised once this is inlined beside its callers.
    bool in_run = false;
    std::size_t run_start = 0;
    for (std::size_t i = 0; i <= s.n; ++i) {
        const boat::LatLon p = line.point_at(double(i) / double(s.n));
        if (water.open(p.lat, p.lon)) {
            if (!in_run) run_start = i;
            in_run = true;
            continue;
        }
        // Sample i is closed, so the run ended at i - 1; with samples 2 to 4 open out of n = 8,
        // the call is piece(2, 4, 8). i is at least 1 here, since an earlier sample set the flag.
        if (in_run) line.piece(run_start, i - 1, s.n, out);
        in_run = false;
    }
    // A run that reaches the line's end meets no closed sample to finish it.
    if (in_run) line.piece(run_start, s.n, s.n, out);
    return out;
}

std::vector<GateGroup> open_gate_groups(const GateGroup& group, const OpenWater& water, double spacing,
                                        std::size_t most) {
    std::vector<GateLine> pieces;
    if (group.lines) {
        for (const GateLine& line : *group.lines) {
            for (const GateLine& p : open_gate_pieces(line, water, spacing)) pieces.push_back(p);
        }
    }
    // Keeps the result from ever being empty. A group with null or empty lines comes back
    // unchanged as well, and gate_targets would then trip its check on it.
    if (pieces.empty()) return {group};
    auto length = [](const GateLine& l) { return geometry::distance_nm(l.from.lat, l.from.lon, l.to.lat, l.to.lon); };
    std::stable_sort(pieces.begin(), pieces.end(),
                     [&](const GateLine& a, const GateLine& b) { return length(a) > length(b); });
    pieces.resize(std::min(pieces.size(), std::max<std::size_t>(most, 1)));
    std::vector<GateGroup> out;
    out.reserve(pieces.size());
    for (const GateLine& p : pieces) {
        out.push_back({group.name, std::make_shared<const std::vector<GateLine>>(std::vector<GateLine>{p})});
    }
    return out;
}

std::vector<GateTarget> gate_targets(std::span<const GateGroup> groups, double radius) {
    std::vector<GateTarget> out;
    out.reserve(groups.size());
    for (const GateGroup& g : groups) {
        // Must precede front(), which is undefined on an empty vector.
        expect(g.lines != nullptr && !g.lines->empty(), "gate target: a gate group without a line");
        const GateLine& first = g.lines->front();
        out.push_back({first.from.lat, first.from.lon, radius, g});
    }
    return out;
}

}  // namespace mrv::gates
