/*
 * Checks the wrap of angles to a half turn either side of zero and the even-odd test of a point in
 * a polygon. Polygons are open lists whose last vertex joins the first. Vertices and points may be
 * written on different turns, so the containment test has to compare longitudes by their wrapped
 * difference.
 */
#include "geometry/polygon.hpp"

#include <gtest/gtest.h>

#include "geometry/wrap.hpp"

namespace mrv::geometry {
namespace {

TEST(Wrap180, BringsAnglesIntoTheHalfOpenTurn) {
    const std::pair<double, double> cases[] = {
        {0.0, 0.0},     {180.0, 180.0},  {-180.0, 180.0}, {190.0, -170.0}, {-190.0, 170.0},
        {540.0, 180.0}, {-540.0, 180.0}, {359.5, -0.5},   {720.25, 0.25},  {-179.9, -179.9},
    };
    // The range excludes -180 and includes 180, so -180 and -540 both give 180.
    for (auto [in, out] : cases) EXPECT_DOUBLE_EQ(wrap180(in), out) << in;
}

// Longitude comes before latitude here, as in LonLat.
struct ContainsCase {
    const char* what;
    double lon, lat;
    bool inside;
};

TEST(PolygonContains, EvenOddWithLongitudesTakenNearThePoint) {
    const LonLat square[] = {{10, 10}, {11, 10}, {11, 11}, {10, 11}};
    // Across 180°, written with longitudes on both sides of the line.
    const LonLat across[] = {{179, 10}, {-179, 10}, {-179, 11}, {179, 11}};
    // A ring with a hole: the outer square, then back through the inner one (even-odd).
    const LonLat notch[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}};
    // Going east from (0.5, 2) the notch is crossed at 1, 3 and 4, an odd count, so the point is
    // inside; from (2, 2) only 3 and 4 remain, so it is outside. The link between the rings is
    // walked twice and cancels out. Counting the south side in and the north side out gives a side
    // shared by two stacked polygons to just one of them.
    const struct {
        std::span<const LonLat> polygon;
        ContainsCase c;
    } cases[] = {
        {square, {"inside", 10.5, 10.5, true}},
        {square, {"outside east", 11.5, 10.5, false}},
        {square, {"outside north", 10.5, 11.5, false}},
        {square, {"on the south side (counts in)", 10.5, 10.0, true}},
        {square, {"on the north side (counts out)", 10.5, 11.0, false}},
        {square, {"inside, the point given 360° further", 370.5, 10.5, true}},
        {across, {"east of the line", -179.5, 10.5, true}},
        {across, {"west of the line", 179.5, 10.5, true}},
        {across, {"on the line", 180.0, 10.5, true}},
        {across, {"outside", 178.5, 10.5, false}},
        {notch, {"in the ring", 0.5, 2.0, true}},
        {notch, {"in the hole", 2.0, 2.0, false}},
        {{}, {"an empty polygon holds nothing", 0.0, 0.0, false}},
    };
    for (const auto& [polygon, c] : cases) EXPECT_EQ(polygon_contains(polygon, c.lon, c.lat), c.inside) << c.what;
}

}  // namespace
}  // namespace mrv::geometry
