/*
 * Checks how a gate line is reduced to the parts of it on open water, clear of land and of zones,
 * and how these become targets. The line is sampled at even spacing: gate_water_points lists open
 * samples within a distance, and open_gate_pieces joins runs of them into shorter lines. From
 * there open_gate_groups keeps the longest pieces as groups of one line each, and gate_targets
 * makes one target per group.
 */
#include "gates/gate_targets.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "gates/zone_set.hpp"
#include "geometry/geodesy.hpp"
#include "support/land_fixture.hpp"

namespace mrv::gates {
namespace {

// The lines sit behind a shared pointer, which lets the tests tell the same list from an equal
// copy.
GateGroup group_of(std::vector<GateLine> lines) {
    return {"Gate", std::make_shared<const std::vector<GateLine>>(std::move(lines))};
}

GateLine line(double lat0, double lon0, double lat1, double lon1) {
    return GateLine::between({lat0, lon0}, {lat1, lon1}, Side::any, false);
}

// The box reaches 0.1 degrees to either side of the equator, so it closes a line along the equator
// between the two longitudes.
boat::RaceZone box_zone(double lon0, double lon1) {
    return {"Zone", {{-0.1, lon0}, {-0.1, lon1}, {0.1, lon1}, {0.1, lon0}}};
}

// Across the test world's island (land over longitudes and latitudes 10.0 to 10.5).
const GateLine kAcrossIsland = line(10.25, 9.8, 10.25, 10.7);

// The null stands for no zones. An OpenWater made from empty braces has neither land nor zones,
// and all of a line is then open.
OpenWater land_only() { return {&land::land_test::test_world_index(), nullptr}; }

TEST(GateWaterPoints, ShortLineStillHasNineSamples) {
    const GateLine l = line(0, 0, 0, 1.0 / geometry::kNmPerDegree);  // 1 NM
    // A spacing of 0.5 NM would split 1 NM into only 2 parts. Nine samples show that a short line
    // still gets 8.
    EXPECT_EQ(gate_water_points(l, {}, 0.5, 100).size(), 9u);
    EXPECT_EQ(gate_water_points(l, {}, 0.5, 0).size(), 1u);
}

TEST(GateWaterPoints, WindowFromTheFirstOpenSample) {
    const double length = geometry::distance_nm(10.25, 9.8, 10.25, 10.7);
    // The spacing is the largest one up to 0.5 NM that divides the line evenly. Here about 53 NM
    // make 107 parts of some 0.497 NM, so a window of 5 NM holds 10 of them, or 11 samples.
    const double spacing = length / std::ceil(length / 0.5);

    const auto first = gate_water_points(kAcrossIsland, land_only(), 0.5, 0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NEAR(first[0].lon, 9.8, 1e-9);

    const auto five = gate_water_points(kAcrossIsland, land_only(), 0.5, 5);
    EXPECT_EQ(five.size(), std::size_t(std::floor(5 / spacing)) + 1);

    // 30 NM would reach past the island, but the walk stops at the first open sample beyond it.
    const auto thirty = gate_water_points(kAcrossIsland, land_only(), 0.5, 30);
    ASSERT_FALSE(thirty.empty());
    for (const auto& p : thirty) EXPECT_LT(p.lon, 10.0);
    // Samples are about 0.0084 degrees apart, so the last one before the coast at 10.0 must lie
    // beyond 9.98.
    EXPECT_GT(thirty.back().lon, 9.98);

    // A line starting on land begins its list at the first sample off it.
    const GateLine from_land = line(10.25, 10.3, 10.25, 10.8);
    const auto off = gate_water_points(from_land, land_only(), 0.5, 0);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_GT(off[0].lon, 10.5);
    EXPECT_LT(off[0].lon, 10.52);
}

TEST(OpenGatePieces, LandInTheMiddleLeavesTwoPieces) {
    // Pieces begin and end at open samples, so next to land they stop up to one spacing short of
    // the coast, while the outer ends are those of the line.
    const auto pieces = open_gate_pieces(kAcrossIsland, land_only(), 0.5);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0].from.lon, 9.8, 1e-9);
    EXPECT_LT(pieces[0].to.lon, 10.0);
    EXPECT_GT(pieces[0].to.lon, 9.98);
    EXPECT_GT(pieces[1].from.lon, 10.5);
    EXPECT_NEAR(pieces[1].to.lon, 10.7, 1e-9);

    // Without land or zones the one piece is the whole line.
    const auto whole = open_gate_pieces(kAcrossIsland, {}, 0.5);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_NEAR(whole[0].from.lon, 9.8, 1e-9);
    EXPECT_NEAR(whole[0].to.lon, 10.7, 1e-9);
}

TEST(OpenGatePieces, LineWhollyOverLand) {
    const GateLine on_land = line(10.25, 10.1, 10.25, 10.4);
    EXPECT_TRUE(gate_water_points(on_land, land_only(), 0.5, 30).empty());
    EXPECT_TRUE(open_gate_pieces(on_land, land_only(), 0.5).empty());
    const GateGroup g = group_of({on_land});
    // With no open piece, the group comes back unchanged instead of an empty list.
    const auto groups = open_gate_groups(g, land_only(), 0.5, 4);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].lines, g.lines);  // the group itself
}

TEST(OpenGatePieces, SingleOpenSampleMakesNoPiece) {
    // 9.6 NM of line in 20 parts of 0.008 degrees: only the sample at 0.080 is open.
    const std::vector<boat::RaceZone> zones = {box_zone(-1, 0.076), box_zone(0.084, 1)};
    // water keeps a pointer to this set, so the set has to outlive it.
    const ZoneSet set = ZoneSet::of(zones);
    const OpenWater water{nullptr, &set};
    const GateLine l = line(0, 0, 0, 0.16);
    // A piece needs two neighbouring open samples. The samples at 0.072 and 0.088 fall inside the
    // zones, so the one between them makes no line, though it still counts as a water point below.
    EXPECT_TRUE(open_gate_pieces(l, water, 0.5).empty());
    const auto points = gate_water_points(l, water, 0.5, 0);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].lon, 0.08, 1e-9);
}

TEST(OpenGateGroups, LongestPiecesFirst) {
    // Six stretches of water along the equator, of 0.30, 0.50, 0.40, 0.70, 0.20 and 0.65 degrees.
    const std::vector<boat::RaceZone> zones = {box_zone(0.304, 0.354), box_zone(0.854, 0.904), box_zone(1.304, 1.354),
                                               box_zone(2.054, 2.104), box_zone(2.304, 2.354)};
    const ZoneSet set = ZoneSet::of(zones);
    const OpenWater water{nullptr, &set};
    const GateGroup g = group_of({line(0, 0, 0, 3)});
    ASSERT_EQ(open_gate_pieces(g.lines->front(), water, 0.5).size(), 6u);

    const auto groups = open_gate_groups(g, water, 0.5, 4);
    ASSERT_EQ(groups.size(), 4u);
    // Where the stretches of 0.70, 0.65, 0.50 and 0.40 degrees begin: the order is by length, not
    // along the line. A piece starts at the first sample past a zone, at most about 0.0083 degrees
    // later, which the tolerance of 0.01 allows.
    const double starts[] = {1.354, 2.354, 0.354, 0.904};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(groups[i].name, "Gate");
        ASSERT_EQ(groups[i].lines->size(), 1u);
        EXPECT_NEAR(groups[i].lines->front().from.lon, starts[i], 0.01) << i;
    }
    EXPECT_EQ(open_gate_groups(g, water, 0.5, 0).size(), 1u);  // at least one

    const auto targets = gate_targets(groups, 0.3);
    ASSERT_EQ(targets.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The target sits exactly on the from end of its group's line, so the coordinates are
        // compared without tolerance.
        EXPECT_EQ(targets[i].lat, groups[i].lines->front().from.lat);
        EXPECT_EQ(targets[i].lon, groups[i].lines->front().from.lon);
        EXPECT_EQ(targets[i].radius, 0.3);
        ASSERT_TRUE(targets[i].group.has_value());
        // The target's group shares the same list of lines, not a copy.
        EXPECT_EQ(targets[i].group->lines, groups[i].lines);
    }
}

}  // namespace
}  // namespace mrv::gates
