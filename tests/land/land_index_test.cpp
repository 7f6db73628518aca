/*
 * Checks the land index's point, segment and box queries, first against tables of places in a
 * small made-up world and then against plane geometry. The tables aim at the edges of the grid:
 * shores inside one sub-cell, closures, the date line, the poles and numbers that are not finite.
 * One test edits single grid bytes to pin which cells the segment walk enters. The last test draws
 * random points and segments around a triangular island and works out the true answer from helpers
 * that do not use the index. Throughout, a query the index cannot place on the grid is expected to
 * answer land.
 */
#include "land/land_index.hpp"

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "support/land_fixture.hpp"
#include "support/non_finite.hpp"

namespace mrv::land {
namespace {

using land_test::test_world_index;

using mrv::test_support::kInf;
using mrv::test_support::kNaN;

// The latitude comes before the longitude here and in the index's calls, while geometry::LonLat
// and polygon_contains take the longitude first.
struct PointCase {
    const char* what;
    double lat, lon;
    bool land;
};

// Each row expects one exact answer. A failed row is printed with its text and coordinates and the
// rest still run.
TEST(LandIndex, LandAt) {
    // Cells are 0.1° wide and split into 8 × 8 sub-cells of 0.0125°. In the cell that starts at
    // longitude 10.0, 10.01 falls in sub-cell column 0, which the shore touches, and 10.02 in
    // column 1, which is land throughout. Latitude 30.25, longitude 30.20625 is the middle of a
    // sub-cell column, the whole width of the channel.
    const PointCase cases[] = {
        {"open water", 0.0, -30.0, false},
        {"inside the island, a land cell", 10.25, 10.25, true},
        {"west of the island, a water sub-cell of a coast cell", 10.25, 9.95, false},
        {"on the island's shore sub-cell, land side", 10.25, 10.01, true},
        {"just inside the island's shore, a full sub-cell", 10.25, 10.02, true},
        // The triangle's long side runs through (20.5, 20.0) and (20.0, 20.37).
        {"below the diagonal, in a sub-cell whose centre is land", 20.1950, 20.235, true},
        {"above the diagonal, in that same sub-cell", 20.1972, 20.235, false},
        {"below the diagonal, in a sub-cell whose centre is water", 20.1880, 20.245, true},
        {"above the diagonal, in that same sub-cell", 20.1900, 20.245, false},
        {"in the one-sub-cell channel", 30.25, 30.20625, false},
        {"on the west bank of the channel", 30.25, 30.199, true},
        {"in the strait, inside its closure", 40.15, 40.325, true},
        {"in the strait, north of its closure", 40.25, 40.325, false},
        // The closure's first outline edge (lat 40.105) runs between this point and its
        // sub-cell's centre: only coastline edges may flip the centre's answer.
        {"on the bank under the closure's outline", 40.102, 40.29, true},
        {"inside a closure, in a water cell", 50.15, 50.15, false},
        {"inside a closure, in a coast cell its outline passes", 49.98, 50.15, true},
        {"outside a closure, in a coast cell its outline passes", 49.94, 50.15, false},
        {"lon 180 inside land across the date line", 20.15, 180.0, true},
        {"lon -180 inside land across the date line", 20.15, -180.0, true},
        {"west of the date line, land across it", 20.15, 179.95, true},
        {"east of the date line, land across it", 20.15, -179.95, true},
        {"lon 180 next to land east of the line only", 10.15, 180.0, false},
        {"lon -180 is 180: column 3599, west of the line", 10.15, -180.0, false},
        {"land just east of the line", 10.15, -179.95, true},
        {"lon 540 is 180", 10.15, 540.0, false},
        {"lon -539.95 is -179.95", 10.15, -539.95, true},
        {"south pole", -90.0, 0.0, true},
        {"south pole at 180", -90.0, 180.0, true},
        {"south pole at -180", -90.0, -180.0, true},
        {"north pole", 90.0, 45.0, true},
        {"south of the north cap", 89.7, 45.0, false},
        {"north of the south cap", -89.4, 0.0, false},
        {"latitude not a number", kNaN, 0.0, true},
        {"longitude infinite", 0.0, kInf, true},
    };
    const LandIndex& index = test_world_index();
    for (const PointCase& c : cases) {
        EXPECT_EQ(index.land_at(c.lat, c.lon), c.land) << c.what << " (" << c.lat << ", " << c.lon << ")";
    }
}

// The ends are ordered, and the table runs the same date line stretch both ways to show that
// direction does not change the answer.
struct SegmentCase {
    const char* what;
    double lat0, lon0, lat1, lon1;
    bool crosses;
};

TEST(LandIndex, Crosses) {
    // Touching counts as crossing: the segment that ends at longitude 10.0 is a hit and the one
    // that stops at 9.99 is not. A segment from 179.9 to -179.9 is taken as 0.2° long, not 359.8°.
    // An end that is not a number or lies beyond a pole makes the answer true.
    const SegmentCase cases[] = {
        {"open water", 0.0, -30.0, 1.0, -29.0, false},
        {"a point in open water", 0.0, -30.0, 0.0, -30.0, false},
        {"through the island", 10.25, 9.5, 10.25, 11.0, true},
        {"up to the island's shore, not onto it", 10.25, 9.5, 10.25, 9.99, false},
        {"ending on the island's shore", 10.25, 9.5, 10.25, 10.0, true},
        {"within the island's full sub-cells of a coast cell", 10.25, 10.02, 10.25, 10.03, true},
        {"along the one-sub-cell channel", 29.9, 30.20625, 30.6, 30.20625, false},
        {"a little east of the channel", 29.9, 30.215, 30.6, 30.215, true},
        {"across the triangle's diagonal inside one sub-cell", 20.1972, 20.235, 20.1950, 20.235, true},
        {"beside the triangle's diagonal", 20.1972, 20.235, 20.1990, 20.236, false},
        {"along the strait through its closure", 39.9, 40.325, 40.4, 40.325, true},
        {"in the strait north of its closure", 40.25, 40.31, 40.28, 40.34, false},
        {"the short way over the date line (the long way meets land at 0°)", 25.0, 179.9, 25.0, -179.9, false},
        {"eastward over land across the date line", 20.15, 179.5, 20.15, -179.5, true},
        {"westward over land across the date line", 20.15, -179.5, 20.15, 179.5, true},
        {"over the date line onto land east of it", 10.15, 179.95, 10.15, -179.95, true},
        {"from lon -180 onto land east of the line", 10.15, -180.0, 10.15, -179.5, true},
        {"up to the date line, west of land east of it", 10.15, 179.5, 10.15, 179.99, false},
        {"into the south cap", -89.0, 0.0, -89.9, 0.5, true},
        {"an end not a number", 0.0, -30.0, kNaN, -29.0, true},
        {"an end beyond the pole", 0.0, -30.0, 91.0, -29.0, true},
    };
    const LandIndex& index = test_world_index();
    for (const SegmentCase& c : cases) {
        EXPECT_EQ(index.crosses(c.lat0, c.lon0, c.lat1, c.lon1), c.crosses)
            << c.what << " (" << c.lat0 << ", " << c.lon0 << ") to (" << c.lat1 << ", " << c.lon1 << ")";
    }
}

// The expected value is only "may hold land": true is also the answer for boxes of open water that
// are too large to scan.
struct BoxCase {
    const char* what;
    double lat_min, lat_max, lon_min, lon_max;
    bool may_hold_land;
};

// The box answer is coarser than land_at, since it is given by whole cells. A false must therefore
// be certain, while a true may come from a coast cell whose land lies outside the box.
TEST(LandIndex, BoxHasLand) {
    // The box from 0.05 to 1.95 touches 20 rows of cells, and -30.05 to -28.15 touches 20 columns,
    // 400 cells in all. Moving the east side to -28.05 adds a column, and those 420 cells are
    // answered true without a scan. The island row starting at 10.51 lies north of the shore at
    // 10.5 but still in a cell which that shore touches.
    const BoxCase cases[] = {
        {"open water", 11.0, 11.5, 11.0, 11.5, false},
        {"over the island", 10.1, 10.2, 10.1, 10.2, true},
        {"touching the island's coast cells", 10.51, 10.6, 10.0, 10.1, true},
        {"20 × 20 cells of water are scanned", 0.05, 1.95, -30.05, -28.15, false},
        {"20 × 21 cells are too many to scan", 0.05, 1.95, -30.05, -28.05, true},
        {"21 × 21 cells are too many to scan", -0.05, 1.95, -30.05, -28.05, true},
        {"beyond 180° the columns wrap onto land east of the line", 10.1, 10.2, 180.01, 180.04, true},
        {"west of the line, next to land east of it", 10.1, 10.2, 179.91, 179.94, false},
        {"across the date line", 10.1, 10.2, 179.95, 180.05, true},
        {"north of 90°", 60.0, 90.5, 0.0, 0.5, true},
        {"down to -90°", -90.0, -80.0, 0.0, 0.5, true},
        {"a longitude not finite", 0.0, 0.5, -kInf, 0.5, true},
        {"a latitude not a number", kNaN, 0.5, 0.0, 0.5, true},
    };
    const LandIndex& index = test_world_index();
    for (const BoxCase& c : cases) {
        EXPECT_EQ(index.box_has_land(c.lat_min, c.lat_max, c.lon_min, c.lon_max), c.may_hold_land) << c.what;
    }
}

// The corners compare equal to plain doubles, so closure outlines keep full precision, unlike the
// edges, which the file stores as 32-bit floats. A closure without a source reads back as no
// value, not as an empty text.
TEST(LandIndex, KeepsSourceAndClosures) {
    const LandIndex& index = test_world_index();
    EXPECT_EQ(index.source(), "test world");
    ASSERT_EQ(index.closures().size(), 2u);
    EXPECT_EQ(index.closures()[0].name, "Strait");
    EXPECT_EQ(index.closures()[0].source, "drawn by hand");
    ASSERT_EQ(index.closures()[0].polygon.size(), 4u);
    EXPECT_EQ(index.closures()[0].polygon[1].lon, 40.37);
    EXPECT_EQ(index.closures()[0].polygon[1].lat, 40.105);
    EXPECT_EQ(index.closures()[1].source, std::nullopt);
}

// A diagonal from (0°, 0°) to (1°N, 1°E) passes exactly through cell corners; at each the walk
// steps to the next row first. Cells are set in the grid bytes alone.
TEST(LandIndex, CrossesStepsToTheRowFirstAtACorner) {
    struct Case {
        const char* what;
        int row, col;
        bool crosses;
    };
    // Rows count southward from 90° and columns eastward from -180°, so row 898, column 1800 spans
    // latitudes 0.1 to 0.2 and longitudes 0.0 to 0.1. From row 899, column 1800 the walk meets the
    // corner at (0.1, 0.1), enters row 898 and only then column 1801, so row 899, column 1801 is
    // never entered.
    const Case cases[] = {
        {"north of the first corner, visited", 898, 1800, true},
        {"east of the first corner, passed by", 899, 1801, false},
        {"the last cell the diagonal runs through", 890, 1809, true},
        {"a cell beside the diagonal", 897, 1803, false},
    };
    // An index built from no shapes has only water in its grid, so the one byte set below is the
    // only thing a segment can hit.
    const std::string empty = land_writer::build_index(land_writer::LandShapes{});
    land_test::TempDir dir;
    for (const Case& c : cases) {
        // Each case starts from a fresh copy; otherwise the land cell of an earlier case would
        // stay in the grid and decide later ones.
        std::string bytes = empty;
        // The grid holds one byte a cell, row by row with 3600 to a row, and 1 marks a cell that
        // is all land. Such a cell needs no coast record or edges, so nothing else in the file has
        // to change.
        bytes[land_test::Layout(bytes).grid_at() + static_cast<std::size_t>(c.row) * 3600 +
              static_cast<std::size_t>(c.col)] = 1;
        auto index = LandIndex::read(land_test::write_file(dir.file("corner.bin"), bytes));
        ASSERT_TRUE(index) << index.error().chain();
        EXPECT_EQ(index->crosses(0.0, 0.0, 1.0, 1.0), c.crosses) << c.what;
    }
}

// The triangle's sides at the precision the file keeps them.
const geometry::LonLat kTriangle[] = {{20.0, 20.0}, {20.5, 20.0}, {20.0, static_cast<float>(20.37)}};

// Plane distance in degrees, with no shrinking of longitude by latitude, which is the plane the
// triangle test works in. The ends a and b must differ, or the division is 0 / 0.
double distance_to_segment(geometry::LonLat p, geometry::LonLat a, geometry::LonLat b) {
    double dx = b.lon - a.lon, dy = b.lat - a.lat;
    // t is how far along the segment the nearest point lies. Clamping it to 0..1 keeps that point
    // on the segment, so a p beyond an end is measured to that end.
    double t = std::clamp(((p.lon - a.lon) * dx + (p.lat - a.lat) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p.lon - (a.lon + t * dx), p.lat - (a.lat + t * dy));
}

double distance_to_triangle(geometry::LonLat p) {
    double d = kInf;
    // The remainder joins the last corner back to the first, so the third side is measured too.
    for (int i = 0; i < 3; ++i) d = std::min(d, distance_to_segment(p, kTriangle[i], kTriangle[(i + 1) % 3]));
    return d;
}

// True when a and b lie on different sides of the line u-v, and u and v on different sides of the
// line a-b. A cross product of exactly 0 counts as the negative side, so a mere touch can go
// either way; callers drop segments that come that close to an end or a corner.
bool proper_crossing(geometry::LonLat a, geometry::LonLat b, geometry::LonLat u, geometry::LonLat v) {
    auto cross = [](geometry::LonLat p, geometry::LonLat q, geometry::LonLat r) {
        return (q.lon - p.lon) * (r.lat - p.lat) - (q.lat - p.lat) * (r.lon - p.lon);
    };
    return (cross(u, v, a) > 0) != (cross(u, v, b) > 0) && (cross(a, b, u) > 0) != (cross(a, b, v) > 0);
}

// Points and segments around the triangle, against plane geometry: every bit, edge list and
// range of its coast cells has to be right for these to agree.
TEST(LandIndex, AgreesWithGeometryAroundADiagonalCoast) {
    const LandIndex& index = test_world_index();
    // The fixed seed repeats the same draws on every run, so a failure can be reproduced.
    std::mt19937_64 rng(20260101);
    // The box reaches about 0.1° past the triangle on every side, so the sample holds water, coast
    // cells and land. Steps of up to 0.15° let a segment span more than one cell.
    std::uniform_real_distribution<double> lon(19.9, 20.6), lat(19.9, 20.47), step(-0.15, 0.15);
    int points = 0, segments = 0, hits = 0;
    while (points < 20000) {
        geometry::LonLat p{lon(rng), lat(rng)};
        // This close to a side, rounding decides which side a point is on, and the two methods
        // could rightly differ. Skipped points are not counted, so 20000 are still compared.
        if (distance_to_triangle(p) < 1e-6) continue;
        ++points;
        ASSERT_EQ(index.land_at(p.lat, p.lon), geometry::polygon_contains(kTriangle, p.lon, p.lat))
            << "(" << p.lat << ", " << p.lon << ")";
    }
    while (segments < 20000) {
        geometry::LonLat a{lon(rng), lat(rng)};
        geometry::LonLat b{a.lon + step(rng), a.lat + step(rng)};
        // Segments start in water, so that reaching land means crossing a side. Ends too near a
        // side are dropped for the same rounding reason as the points.
        if (geometry::polygon_contains(kTriangle, a.lon, a.lat) || distance_to_triangle(a) < 1e-6 ||
            distance_to_triangle(b) < 1e-6) {
            continue;
        }
        bool near_vertex = false;
        // A segment that grazes a corner may count as crossing both, one or none of the sides that
        // meet there, so it proves nothing.
        for (const geometry::LonLat& v : kTriangle) near_vertex |= distance_to_segment(v, a, b) < 1e-6;
        if (near_vertex) continue;
        ++segments;
        // Having started in water, the segment meets land if it ends inside or cuts a side on its
        // way through.
        bool truth = geometry::polygon_contains(kTriangle, b.lon, b.lat);
        for (int i = 0; i < 3; ++i) truth |= proper_crossing(a, b, kTriangle[i], kTriangle[(i + 1) % 3]);
        hits += truth;
        ASSERT_EQ(index.crosses(a.lat, a.lon, b.lat, b.lon), truth)
            << "(" << a.lat << ", " << a.lon << ") to (" << b.lat << ", " << b.lon << ")";
    }
    // Without this floor of a tenth of the sample, the loop could pass on open water alone.
    EXPECT_GT(hits, 2000);  // the sample does reach the coast
}

}  // namespace
}  // namespace mrv::land
