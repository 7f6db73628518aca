/*
 * Checks the geometry of a gate line, drawn as a great circle or as a rhumb line, against values
 * worked out separately from spherical and Mercator formulas. Tables of steps go through
 * check_steps, which asks two questions of each: does the step cross in the permitted direction
 * and where, and is it a move the wrong way. The remaining tests cover which side a position is
 * on, its distance from the line, points along the line, pieces cut from it, and the making of a
 * line from a race gate.
 */
#include "gates/gate_line.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mrv::gates {
namespace {

// Length of one degree of arc on a sphere of radius 3440.065 NM, about 60.04 NM.
const double kDegreeNm = 3440.065 * std::numbers::pi / 180.0;
const double kRad = std::numbers::pi / 180.0;

// Latitude in degrees of a distance in NM north of the equator.
double nm_north(double nm) { return nm / kDegreeNm; }

// An independent Mercator ordinate: asinh(tan(phi)).
double merc(double lat) { return std::asinh(std::tan(lat * std::numbers::pi / 180.0)); }

GateLine line(double lat0, double lon0, double lat1, double lon1, Side side, bool rhumb = false) {
    return GateLine::between({lat0, lon0}, {lat1, lon1}, side, rhumb);
}

// crosses and blocked are not opposites. A step that stays clear of the line has both false, and a
// wrong-way step has only blocked true.
struct StepCase {
    std::string what;
    GateLine line;
    double lat_a, lon_a, lat_b, lon_b;
    bool crosses;
    double fraction;  // checked when it crosses
    bool blocked;
};

void check_steps(const std::vector<StepCase>& cases) {
    for (const StepCase& c : cases) {
        const GateCrossing got = c.line.crossing(c.lat_a, c.lon_a, c.lat_b, c.lon_b);
        EXPECT_EQ(got.crossed, c.crosses) << c.what;
        // The fraction is compared only when both sides agree on a crossing; otherwise the line
        // above has already reported the mismatch and the fraction means nothing.
        if (c.crosses && got.crossed) {
            EXPECT_NEAR(got.fraction, c.fraction, 1e-9) << c.what;
        }
        EXPECT_EQ(c.line.crossed(c.lat_a, c.lon_a, c.lat_b, c.lon_b), c.blocked) << c.what;
    }
}

// The line from (0, 0) to (0, 10) runs east: north of it is its left, south its right.
TEST(GateLineGreatCircle, CrossingAndWrongWay) {
    const GateLine port = line(0, 0, 0, 10, Side::port);
    const GateLine starboard = line(0, 0, 0, 10, Side::starboard);
    const GateLine any = line(0, 0, 0, 10, Side::any);
    // Each row gives the step's start and end as latitude, longitude. A step ending on the line
    // crosses with fraction 1, while one starting on it does not, so two steps that meet on the
    // line count one crossing. A start 0.003 NM short counts as being at the line, so moving away
    // from there is blocked; at 0.01 NM it is not. The uneven step gives about 0.25008, not the
    // 0.25 that latitudes alone would suggest.
    check_steps({
        {"port, right to left", port, -1, 5, 1, 5, true, 0.5, false},
        {"port, left to right", port, 1, 5, -1, 5, false, 0, true},
        {"any, north", any, -1, 5, 1, 5, true, 0.5, false},
        {"any, south", any, 1, 5, -1, 5, true, 0.5, false},
        {"starboard, left to right", starboard, 1, 5, -1, 5, true, 0.5, false},
        {"starboard, right to left", starboard, -1, 5, 1, 5, false, 0, true},
        // The fraction is of the chord between the step's unit vectors.
        {"uneven step", port, -1, 5, 3, 5, true, std::sin(kRad) / (std::sin(kRad) + std::sin(3 * kRad)), false},
        {"ends on the line", port, -1, 5, 0, 5, true, 1.0, false},
        {"starts on the line, moves on", port, 0, 5, 1, 5, false, 0, false},
        {"starts on the line, moves back", port, 0, 5, -1, 5, false, 0, true},
        {"through the from end", port, -1, 0, 1, 0, true, 0.5, false},
        {"beyond the from end", port, -1, -0.5, 1, -0.5, false, 0, false},
        {"beyond the to end", port, -1, 10.5, 1, 10.5, false, 0, false},
        {"back beyond the to end", port, 1, 10.5, -1, 10.5, false, 0, false},
        {"stays on the right", port, -2, 5, -1, 5, false, 0, false},
        {"0.003 NM short, moving away", port, -nm_north(0.003), 5, -1, 5, false, 0, true},
        {"0.01 NM short, moving away", port, -nm_north(0.01), 5, -1, 5, false, 0, false},
        {"0.003 NM short, beyond the ends", port, -nm_north(0.003), 11, -1, 11, false, 0, false},
    });
}

TEST(GateLineGreatCircle, EndsThatCoincide) {
    const GateLine dot = line(5, 5, 5, 5, Side::any);
    // Equal ends span no plane, so the normal has length zero. The step below runs right over the
    // point and still must not count as a crossing.
    EXPECT_EQ(dot.normal_length, 0.0);
    EXPECT_FALSE(dot.crossing(4, 5, 6, 5).crossed);
    // The distance falls back to that of the single point. The expected value is measured along
    // the parallel, which is slightly longer than the great circle, hence the wider tolerance.
    EXPECT_NEAR(dot.distance_nm(5, 6), kDegreeNm * std::cos(5 * std::numbers::pi / 180.0), 1e-3);
}

// A rhumb line along the parallel 10 from 170 E to 170 W, across the date line.
TEST(GateLineRhumb, AcrossTheDateLine) {
    // The line takes the short way, 20 degrees east over the date line, so north is again its
    // left.
    const GateLine port = line(10, 170, 10, -170, Side::port, true);
    // Fractions on a rhumb line are taken in Mercator ordinates. These spread out towards the
    // pole, so parallel 10 lies slightly before the middle of a step from 9 to 11.
    const double half = (merc(10) - merc(9)) / (merc(11) - merc(9));
    // Longitudes on both sides of the date line have to be recognised as within the line, also
    // when the step itself changes sign from 179 to -179, while 165 E and 165 W fall outside its
    // two ends.
    check_steps({
        {"north at 179 E", port, 9, 179, 11, 179, true, half, false},
        {"north at 175 W", port, 9, -175, 11, -175, true, half, false},
        {"north from 179 E to 179 W", port, 9, 179, 11, -179, true, half, false},
        {"south at 179 E", port, 11, 179, 9, 179, false, 0, true},
        {"north at 165 E, beyond the ends", port, 9, 165, 11, 165, false, 0, false},
        {"north at 165 W, beyond the ends", port, 9, -165, 11, -165, false, 0, false},
        {"ends on the line", port, 9, 180, 10, 180, true, 1.0, false},
        {"0.003 NM short, moving away", port, 10 - nm_north(0.003), 179, 9, 179, false, 0, true},
        {"0.01 NM short, moving away", port, 10 - nm_north(0.01), 179, 9, 179, false, 0, false},
    });
    // Longitudes run on from the from end: 170 plus half of 20 is 180, and plus the whole it is
    // 190, the same meridian as -170.
    const boat::LatLon mid = port.point_at(0.5);
    EXPECT_NEAR(mid.lat, 10.0, 1e-9);
    EXPECT_NEAR(mid.lon, 180.0, 1e-9);
    EXPECT_NEAR(port.point_at(1.0).lon, 190.0, 1e-9);  // not brought back into (-180, 180]
}

TEST(GateLineRhumb, FollowsTheMercatorStraightLine) {
    // From (0, 0) to (60, 60): a great circle bows poleward of the rhumb line, so a point just
    // poleward of the rhumb line's middle is on its left, though right of the great circle.
    const GateLine rhumb_line = line(0, 0, 60, 60, Side::port, true);
    const GateLine circle = line(0, 0, 60, 60, Side::port, false);
    const boat::LatLon mid = rhumb_line.point_at(0.5);
    EXPECT_NEAR(mid.lon, 30.0, 1e-12);
    // Half the length is half the ordinate, not half the latitude: the middle lies near 35.26
    // degrees, not at 30.
    EXPECT_NEAR(merc(mid.lat), merc(60) / 2, 1e-12);
    // For a port gate, ahead means not yet left of the line, so this one point must get opposite
    // answers from the two shapes.
    EXPECT_FALSE(rhumb_line.ahead(mid.lat + 0.1, 30));
    EXPECT_TRUE(circle.ahead(mid.lat + 0.1, 30));
}

// A position is ahead while it is on the side from which the gate may be crossed. Being exactly on
// a port line still counts, and a gate with side any is ahead from its left too.
TEST(GateLine, Ahead) {
    struct Case {
        std::string what;
        GateLine line;
        double lat, lon;
        bool ahead;
    };
    const GateLine port = line(0, 0, 0, 10, Side::port);
    const GateLine starboard = line(0, 0, 0, 10, Side::starboard);
    const GateLine rhumb_port = line(10, 170, 10, -170, Side::port, true);
    const std::vector<Case> cases = {
        {"port, right", port, -1, 5, true},
        {"port, left", port, 1, 5, false},
        {"port, on the line", port, 0, 5, true},
        {"starboard, left", starboard, 1, 5, true},
        {"starboard, right", starboard, -1, 5, false},
        {"any, anywhere", line(0, 0, 0, 10, Side::any), 1, 5, true},
        {"rhumb, south at 179 W", rhumb_port, 9, -179, true},
        {"rhumb, north at 179.5 E", rhumb_port, 11, 179.5, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line.ahead(c.lat, c.lon), c.ahead) << c.what;
}

TEST(GateLine, Distance) {
    struct Case {
        std::string what;
        GateLine line;
        double lat, lon;
        double nm;
    };
    // Beside the line the distance is the cross-track one, past its ends it is that to the nearer
    // end. The position (0, 12) lies on the line's great circle, so a cross-track distance would
    // be 0, but 2 degrees to (0, 10) are expected.
    const GateLine port = line(0, 0, 0, 10, Side::port);
    const std::vector<Case> cases = {
        {"cross-track, north", port, 1, 5, kDegreeNm},
        {"cross-track, south", port, -2, 3, 2 * kDegreeNm},
        {"on the line", port, 0, 7, 0},
        {"past the to end", port, 0, 12, 2 * kDegreeNm},
        {"past the from end", port, 0, -3, 3 * kDegreeNm},
        {"a rhumb line measured on the sphere", line(0, 0, 0, 10, Side::port, true), 1, 5, kDegreeNm},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.line.distance_nm(c.lat, c.lon), c.nm, 1e-9) << c.what;
}

TEST(GateLine, PointsAndPieces) {
    const GateLine port = line(0, 0, 0, 10, Side::port);
    EXPECT_NEAR(port.point_at(0.5).lon, 5.0, 1e-12);
    EXPECT_NEAR(port.point_at(0.5).lat, 0.0, 1e-12);
    const GateLine meridian = line(-10, 20, 30, 20, Side::starboard);
    // A quarter of the 40 degrees from -10 to 30 is 10, which lands on the equator.
    EXPECT_NEAR(meridian.point_at(0.25).lat, 0.0, 1e-12);
    EXPECT_NEAR(meridian.point_at(0.25).lon, 20.0, 1e-12);

    std::vector<GateLine> pieces;
    // Cuts from part 1 to part 3 of 4, that is 2.5 to 7.5 of the 10 degrees, and appends the
    // result. The next two calls, with an empty and a reversed range, must append nothing.
    port.piece(1, 3, 4, pieces);
    port.piece(3, 3, 4, pieces);
    port.piece(4, 2, 4, pieces);
    ASSERT_EQ(pieces.size(), 1u);
    const GateLine& p = pieces[0];
    EXPECT_NEAR(p.from.lon, 2.5, 1e-12);
    EXPECT_NEAR(p.to.lon, 7.5, 1e-12);
    EXPECT_EQ(p.side, Side::port);
    EXPECT_FALSE(p.rhumb);
    // The piece's own vectors: a step beyond it no longer crosses.
    EXPECT_TRUE(p.crossing(-1, 5, 1, 5).crossed);
    EXPECT_FALSE(p.crossing(-1, 8, 1, 8).crossed);
}

TEST(GateLine, OfARaceGate) {
    boat::Gate gate;
    gate.from = {1, 2};
    gate.to = {3, 4};
    gate.side = Side::starboard;
    gate.rhumb = true;
    const GateLine l = gate_line(gate);
    EXPECT_EQ(l.from.lat, 1.0);
    EXPECT_EQ(l.to.lon, 4.0);
    EXPECT_EQ(l.side, Side::starboard);
    EXPECT_TRUE(l.rhumb);
    // A tolerance of 0 asks for the exact root: the stored length has to belong to the stored
    // normal.
    EXPECT_NEAR(l.normal_length, std::sqrt(geometry::dot(l.normal, l.normal)), 0.0);
    EXPECT_GT(l.normal_length, 0.0);
}

}  // namespace
}  // namespace mrv::gates
