/*
 * Checks that prepare_zones turns outlines into polygons with unbroken longitudes and a bounding
 * box for each. The polygons go after those already in the caller's vector, in input order. Stored
 * longitudes may therefore leave -180..180, and a position must be brought to the same turn before
 * it is compared with a box.
 */
#include "gates/zone_polygon.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include "support/non_finite.hpp"

namespace mrv::gates {
namespace {

using mrv::test_support::kInf;

TEST(PrepareZones, MakesLongitudesContinuousAcrossTheDateLine) {
    const ZoneOutline zones[] = {{"Ice", {{10, 179}, {10, -179}, {11, -179}, {11, 179}}}};
    std::vector<ZonePolygon> out;
    prepare_zones(zones, out);
    ASSERT_EQ(out.size(), 1u);
    const ZonePolygon& z = out[0];
    EXPECT_EQ(z.name, "Ice");
    ASSERT_EQ(z.points.size(), 4u);
    const double lons[] = {179, 181, 181, 179};
    // Each longitude is the one nearest its predecessor: -179 after 179 becomes 181, and the
    // closing 179 is only 2° back, so it stays.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(z.points[i].lon, lons[i]) << i;
    EXPECT_EQ(z.points[2].lat, 11.0);
    EXPECT_EQ(z.box.lat_min, 10.0);
    EXPECT_EQ(z.box.lat_max, 11.0);
    EXPECT_EQ(z.box.lon_min, 179.0);
    EXPECT_EQ(z.box.lon_max, 181.0);
    EXPECT_TRUE(geometry::polygon_contains(z.points, 180.5, 10.5));  // (10.5, -179.5) seen near the zone
}

TEST(PrepareZones, AppendsInOrderAndKeepsEmptyAndOddZones) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ZoneOutline zones[] = {
        {std::nullopt, {}},
        {"Odd", {{nan, 5}, {1, 6}, {2, 4}}},
        {"Far", {{0, -170}, {0, 170}, {1, 170}}},
    };
    std::vector<ZonePolygon> out(1);  // already holds one: the new ones follow it
    prepare_zones(zones, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1].name, std::nullopt);
    EXPECT_TRUE(out[1].points.empty());
    // With no vertices the box stays inverted, minimum above maximum, so no position can fall
    // inside it.
    EXPECT_EQ(out[1].box.lat_min, kInf);
    EXPECT_EQ(out[1].box.lat_max, -kInf);
    EXPECT_EQ(out[1].box.lon_min, kInf);
    EXPECT_EQ(out[1].box.lon_max, -kInf);
    // A latitude that is not a number is left out of the box.
    EXPECT_EQ(out[2].box.lat_min, 1.0);
    EXPECT_EQ(out[2].box.lat_max, 2.0);
    EXPECT_EQ(out[2].box.lon_min, 4.0);
    EXPECT_EQ(out[2].box.lon_max, 6.0);
    // -170 then 170 is 20° west, not 340° east.
    EXPECT_EQ(out[3].points[1].lon, -190.0);
    // The third vertex follows the shifted second one, so its 170 also becomes -190 and the box
    // spans 20°.
    EXPECT_EQ(out[3].box.lon_min, -190.0);
    EXPECT_EQ(out[3].box.lon_max, -170.0);
}

}  // namespace
}  // namespace mrv::gates
