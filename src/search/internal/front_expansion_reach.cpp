/*
 * Turns the farthest distance a state can sail in one step into a latitude and longitude box, then
 * flags which kinds of obstacle come near enough to matter. The flags are coarse, and block turns
 * them into views for the exact segment tests.
 */
#include "route/front_expansion_reach.hpp"

#include <algorithm>
#include <cmath>

#include "route/gate_line.hpp"
#include "route/land_index.hpp"
#include "route/wrap.hpp"
#include "route/zone_set.hpp"

namespace mrv::route {
namespace {

constexpr double kNmPerDegree = 60.04046073261873;
constexpr double kDegToRadian = 0.017453292519943295;
constexpr std::size_t kLastColumn = 700;

bool some_line_within(const GateGroup& group, double lat, double lon, double distance) {
    if (!group.lines) return false;
    for (const GateLine& line : *group.lines) {
        if (line.distance_nm(lat, lon) <= distance) return true;
    }
    return false;
}

}  // namespace

double reach_speed_bound(const ExpansionContext& context, float ws) {
    const auto& columns = context.table->columns;
    if (context.pieces > 1) {
        const auto& cap = context.boat->boat->max_speed;
        if (context.boat->clamp && cap) return *cap;
        return columns[kLastColumn].top_speed;
    }
    const float f = std::floor(ws);
    // A wind column of 123.4 looks at columns 123 and 124; from 700 up both are 700. A negative or
    // NaN value fails the first comparison and takes column 0.
    const std::size_t c = f > 0.0f ? (f < float(kLastColumn) ? std::size_t(f) : kLastColumn) : 0;
    const std::size_t above = std::min(c + 1, kLastColumn);
    return std::max(columns[c].top_speed, columns[above].top_speed);
}

BlockTests StateTests::block(const ExpansionContext& context) const {
    BlockTests t;
    if (gates) t.gates = context.leg->obstacles;
    if (zones && context.start->zones) t.zones = context.start->zones->zones();
    if (land) t.land = context.start->land.get();
    return t;
}

StateTests state_tests(const ExpansionContext& context, double lat, double lon, double reach) {
    StateTests t;
    t.reach = reach;
    t.dlat = reach / kNmPerDegree;
    // The cosine is taken at the box's edge nearer the pole, where a degree of longitude is
    // shortest: at latitude 60 with dlat 1 it is cos 61, so dlon is 2.06. The cap of 89 keeps the
    // divisor above zero.
    t.dlon = t.dlat / std::cos(std::min(std::fabs(lat) + t.dlat, 89.0) * kDegToRadian);
    const SearchStart& start = *context.start;

    if (start.land) t.land = start.land->box_has_land(lat - t.dlat, lat + t.dlat, lon - t.dlon, lon + t.dlon);

    if (start.zones) {
        for (const ZonePolygon& z : start.zones->zones()) {
            // The box moved by whole turns towards the zone.
            const double c = (z.box.lon_min + z.box.lon_max) / 2.0;
            // For a zone centred on 179 and lon -179, wrap180 gives 2 and s is 360, so the state
            // is compared as 181.
            const double s = c + wrap180(lon - c) - lon;
            if (z.box.lon_max >= lon - t.dlon + s && lat + t.dlat >= z.box.lat_min && z.box.lat_max >= lat - t.dlat &&
                lon + t.dlon + s >= z.box.lon_min) {
                t.zones = true;
                break;
            }
        }
    }

    for (const GateGroup& g : context.leg->obstacles) {
        if (some_line_within(g, lat, lon, reach + 1.0)) {
            t.gates = true;
            break;
        }
    }
    if (context.leg->gate) t.target = some_line_within(*context.leg->gate, lat, lon, reach + 1.0);
    return t;
}

}  // namespace mrv::route
