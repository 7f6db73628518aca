/*
 * Checks the sphere formulas for rhumb lines, great circles and the Mercator latitude scale.
 * Angles go in and come out in degrees, distances in nautical miles. Expected values are built
 * from the length of one degree of arc or from a second closed formula, so they don't repeat the
 * calls under test.
 */
#include "geometry/geodesy.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mrv::geometry {
namespace {

// One degree of arc on the search's sphere: 3440.065 * pi / 180.
const double kDegreeNm = 3440.065 * std::numbers::pi / 180.0;

TEST(Rhumb, BearingAndDistance) {
    struct Case {
        std::string what;
        double lat0, lon0, lat1, lon1;
        double bearing, nm;
    };
    // Longitude differences take the short way round: 179 to -179 is 2° east, not 358° west. On
    // the parallel 60 a degree of longitude shrinks by cos 60° = 0.5, to about 30.02 nm.
    const std::vector<Case> cases = {
        {"east along the equator", 0, 0, 0, 1, 90, kDegreeNm},
        {"west", 0, 0, 0, -1, 270, kDegreeNm},
        {"north", 0, 0, 1, 0, 0, kDegreeNm},
        {"south", 1, 0, 0, 0, 180, kDegreeNm},
        {"east across the date line", 0, 179, 0, -179, 90, 2 * kDegreeNm},
        {"west across the date line", 0, -179.5, 0, 179.5, 270, kDegreeNm},
        {"along the parallel 60", 60, 10, 60, 11, 90, 0.5 * kDegreeNm},
        {"no move", 10, 10, 10, 10, 0, 0},
    };
    for (const Case& c : cases) {
        const RhumbLine r = rhumb(c.lat0, c.lon0, c.lat1, c.lon1);
        EXPECT_NEAR(r.bearing, c.bearing, 1e-9) << c.what;
        // A bearing of -1e-12 would pass the tolerance for north, so the range from 0 up to but
        // not including 360 is checked separately.
        EXPECT_GE(r.bearing, 0.0) << c.what;
        EXPECT_LT(r.bearing, 360.0) << c.what;
        EXPECT_NEAR(r.distance, c.nm, 1e-9) << c.what;
    }
    // A plain number guards the sphere's radius, which the cases above share through kDegreeNm.
    EXPECT_NEAR(rhumb(0, 0, 0, 1).distance, 60.0405, 5e-5);
}

TEST(DistanceNm, Haversine) {
    struct Case {
        double lat0, lon0, lat1, lon1;
        double nm;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 1, kDegreeNm},
        {0, 179, 0, -179, 2 * kDegreeNm},
        {-90, 0, 90, 0, 180 * kDegreeNm},
        {0, 0, 0, 180, 180 * kDegreeNm},  // antipodes: the root is held at 1
        {45, 0, 45, 0, 0},
        // Two points of the parallel 60: the great circle between them, not the parallel.
        {60, 0, 60, 1, 2 * std::asin(0.5 * std::sin(std::numbers::pi / 360.0)) * 3440.065},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(distance_nm(c.lat0, c.lon0, c.lat1, c.lon1), c.nm, 1e-9)
            << c.lat0 << "," << c.lon0 << " " << c.lat1 << "," << c.lon1;
    }
}

TEST(Mercator, RoundTrip) {
    // The poles are left out because the projection runs to infinity there. At 45° the scale gives
    // about 50.5, again in degrees.
    for (double lat : {-80.0, -10.0, 0.0, 10.0, 45.0, 89.0}) {
        // ln(tan(pi/4 + phi/2)) equals asinh(tan(phi)).
        EXPECT_NEAR(mercator_y(lat), std::asinh(std::tan(lat * std::numbers::pi / 180.0)) * 180.0 / std::numbers::pi,
                    1e-9);
        EXPECT_NEAR(mercator_lat(mercator_y(lat)), lat, 1e-9);
    }
}

}  // namespace
}  // namespace mrv::geometry
