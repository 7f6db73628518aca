/*
 * Checks the lookup of a position in an ordered set of zones and the test of a straight step
 * against one zone. ZoneSet::of prepares the outlines once, and zone_at and crosses then work on
 * the stored polygons. Positions and steps come as (lat, lon) with longitudes in the usual range,
 * while stored ones may run past 180, so both calls have to match the turns themselves.
 */
#include "gates/zone_set.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mrv::gates {
namespace {

boat::RaceZone zone(std::optional<std::string> name, std::vector<boat::LatLon> points) {
    return {std::move(name), std::move(points)};
}

// Vertices as (lat, lon), across the date line.
boat::RaceZone date_line_zone() { return zone("Ice", {{10, 179}, {10, -179}, {11, -179}, {11, 179}}); }

// The square of latitudes and longitudes 0 to 1.
boat::RaceZone unit_square() { return zone("Square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}); }

TEST(ZoneSetZoneAt, FirstZoneHoldingThePosition) {
    const std::vector<boat::RaceZone> zones = {
        date_line_zone(),
        zone("Big", {{-5, -5}, {-5, 5}, {5, 5}, {5, -5}}),
        zone("Small", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}),  // inside Big: Big comes first
        zone("Triangle", {{20, 0}, {20, 10}, {30, 0}}),
    };
    const ZoneSet set = ZoneSet::of(zones);
    struct Case {
        double lat, lon;
        const char* want;  // null: no zone
    };
    // The triangle narrows northwards: at latitude 21 it reaches longitude 9, so 1 is inside, but
    // at 29 it reaches only 1, so 9 is outside though the box holds it.
    const std::vector<Case> cases = {
        {10.5, -179.5, "Ice"},  {10.5, 179.5, "Ice"},    {10.5, 180.0, "Ice"},   {10.5, -180.0, "Ice"},
        {10.5, 178.5, nullptr}, {10.5, -178.5, nullptr}, {11.5, 180.0, nullptr}, {0.5, 0.5, "Big"},
        {21, 1, "Triangle"},    {29, 9, nullptr},  // in the triangle's box, outside its hypotenuse
        {6, 0, nullptr},
    };
    for (const Case& c : cases) {
        const ZonePolygon* got = set.zone_at(c.lat, c.lon);
        if (c.want == nullptr) {
            EXPECT_EQ(got, nullptr) << c.lat << "," << c.lon;
        } else {
            // This must be an ASSERT, because the next line dereferences the pointer.
            ASSERT_NE(got, nullptr) << c.lat << "," << c.lon;
            EXPECT_EQ(got->name, c.want) << c.lat << "," << c.lon;
        }
    }
    // A default-constructed set has no zones and answers null.
    EXPECT_EQ(ZoneSet().zone_at(0, 0), nullptr);
}

TEST(ZoneSetOf, KeepsOrderNamesAndContinuousLongitudes) {
    const std::vector<boat::RaceZone> zones = {zone(std::nullopt, {}), date_line_zone()};
    const ZoneSet set = ZoneSet::of(zones);
    ASSERT_EQ(set.zones().size(), 2u);
    EXPECT_FALSE(set.zones()[0].name);
    EXPECT_EQ(set.zones()[1].name, "Ice");
    EXPECT_EQ(set.zones()[1].points[1].lon, 181.0);
    // A zone without points holds nothing and crosses nothing.
    EXPECT_FALSE(crosses(set.zones()[0], -1, -1, 1, 1));
}

TEST(ZonePolygonCrosses, Steps) {
    // The vector is a temporary that is gone after this statement, so the set has to own the
    // points that the checks below read.
    const ZoneSet set = ZoneSet::of(std::vector<boat::RaceZone>{unit_square(), date_line_zone()});
    const ZonePolygon& square = set.zones()[0];
    const ZonePolygon& ice = set.zones()[1];
    struct Case {
        std::string what;
        const ZonePolygon& zone;
        double lat_a, lon_a, lat_b, lon_b;
        bool crosses;
    };
    // Touching counts as crossing, and so does a step wholly inside that meets no edge. The step
    // from (-1, 1) to (1, -1) meets the square only at its corner (0, 0). Shifted west by 2e-9 it
    // passes that corner about 1.4e-9 away and must miss, so any tolerance has to be smaller than
    // that. For the ice zone, 178 to -178 means 178 to 182, the short way through 179..181.
    const std::vector<Case> cases = {
        {"through two edges", square, 0.5, -1, 0.5, 2, true},
        {"ends inside", square, 0.5, -1, 0.5, 0.5, true},
        {"wholly inside", square, 0.2, 0.2, 0.8, 0.8, true},
        {"leaves from inside", square, 0.5, 0.5, 0.5, 2, true},
        {"through a vertex only", square, -1, 1, 1, -1, true},
        {"ends on a vertex", square, -1, -1, 0, 0, true},
        {"starts on an edge, moves away", square, 0, 0.5, -1, 0.5, true},
        {"along an edge", square, 0, -1, 0, 2, true},
        {"1e-9 below an edge", square, -1e-9, -1, -1e-9, 2, false},
        {"1e-9 short of a vertex", square, -1, 1 - 2e-9, 1, -1 - 2e-9, false},
        {"passes outside in the box's row", square, 0.5, 1.5, 0.5, 3, false},
        {"far away", square, 40, 40, 41, 41, false},
        {"across the date line into the zone's far side", ice, 10.5, 178, 10.5, -178, true},
        {"across the date line north of it", ice, 12, 178, 12, -178, false},
        {"inside at 179.5 W", ice, 10.2, -179.5, 10.8, -179.5, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(crosses(c.zone, c.lat_a, c.lon_a, c.lat_b, c.lon_b), c.crosses) << c.what;
    }
}

}  // namespace
}  // namespace mrv::gates
