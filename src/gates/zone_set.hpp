#pragma once
// A race's restricted zones as the search tests them: which zone holds a position, and
// whether a step enters or touches one. Built once per route, then only read, from any thread.
#include <span>
#include <vector>

#include "boat/race.hpp"
#include "gates/zone_polygon.hpp"

namespace mrv::gates {

// Whether the step from A to B enters, touches or ends in the zone. A zone without points
// crosses nothing.
bool crosses(const ZonePolygon& zone, double lat_a, double lon_a, double lat_b, double lon_b);

class ZoneSet {
public:
    ZoneSet() = default;
    explicit ZoneSet(std::vector<ZonePolygon> zones) : zones_(std::move(zones)) {}

    // One zone per race zone, in the race's order.
    static ZoneSet of(std::span<const boat::RaceZone> zones);

    // The first zone, in order, that holds the position; null when none does.
    [[nodiscard]] const ZonePolygon* zone_at(double lat, double lon) const;

    [[nodiscard]] const std::vector<ZonePolygon>& zones() const { return zones_; }

private:
    std::vector<ZonePolygon> zones_;
};

}  // namespace mrv::gates
