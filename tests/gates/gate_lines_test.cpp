/*
 * Checks that gate_lines turns the gates of a group into a name and a list of lines in the same
 * order, and that gate_group_distance gives the distance to the nearest of those lines. The
 * helper's gates differ in longitude, which lets the tests recognise each line by its from end.
 */
#include "gates/gate_lines.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mrv::gates {
namespace {

// Makes a gate one degree long, running north from the equator along the given meridian. The group
// is 3 unless a test overwrites it.
boat::Gate gate(std::optional<std::string> name, double lon) {
    boat::Gate g;
    g.group = 3;
    g.name = std::move(name);
    g.from = {0, lon};
    g.to = {1, lon};
    return g;
}

TEST(GateLines, NameAndLinesInOrder) {
    struct Case {
        std::string what;
        std::vector<boat::Gate> gates;
        std::string name;
    };
    // The first gate that has a name gives the group its name, even when it is not first in the
    // list. With no name at all, the group number is used.
    const std::vector<Case> cases = {
        {"unnamed then Cape", {gate(std::nullopt, 1), gate("Cape", 2)}, "Cape"},
        {"first named wins", {gate("Horn", 1), gate("Cape", 2)}, "Horn"},
        {"all unnamed", {gate(std::nullopt, 1), gate(std::nullopt, 2), gate(std::nullopt, 3)}, "gate 3"},
    };
    for (const Case& c : cases) {
        const auto group = gate_lines(3, c.gates);
        ASSERT_TRUE(group) << c.what;
        EXPECT_EQ(group->name, c.name) << c.what;
        // The lines are held through a pointer, so it is checked before being followed.
        ASSERT_TRUE(group->lines) << c.what;
        ASSERT_EQ(group->lines->size(), c.gates.size()) << c.what;
        for (std::size_t i = 0; i < c.gates.size(); ++i) {
            EXPECT_EQ((*group->lines)[i].from.lon, c.gates[i].from.lon) << c.what;
        }
    }
    // No gates give no group at all, not a group with an empty list.
    EXPECT_FALSE(gate_lines(3, std::span<const boat::Gate>{}));
}

TEST(GateLines, FromTheRacesGatesOfAGroup) {
    boat::Race race;
    race.gates = {gate("A", 1), gate(std::nullopt, 2), gate("B", 3)};
    race.gates[0].group = 1;
    race.gates[1].group = 2;
    race.gates[2].group = 2;
    const auto refs = boat::gates_of_group(race, 2);
    const auto group = gate_lines(2, refs);
    ASSERT_TRUE(group);
    // Gate A belongs to group 1 and is left out. The first gate of group 2 is unnamed, so the name
    // comes from the second.
    EXPECT_EQ(group->name, "B");
    ASSERT_EQ(group->lines->size(), 2u);
    EXPECT_EQ((*group->lines)[1].from.lon, 3.0);
}

TEST(GateGroupDistance, NearestLine) {
    const double degree = 3440.065 * std::numbers::pi / 180.0;
    // The nearer line for the first position is listed second, so simply using the first would
    // fail.
    const auto group = gate_lines(1, std::vector<boat::Gate>{gate(std::nullopt, 10), gate(std::nullopt, 3)});
    ASSERT_TRUE(group);
    // Between the two meridian lines the nearer is 2 degrees of longitude away: off a meridian,
    // sin(distance) = cos(lat) sin(dlon).
    const double rad = std::numbers::pi / 180.0;
    EXPECT_NEAR(gate_group_distance(*group, 0.5, 5), std::asin(std::cos(0.5 * rad) * std::sin(2 * rad)) * 3440.065,
                1e-9);
    // From longitude 11 on the equator, the line at 10 is one degree away at its from end.
    EXPECT_NEAR(gate_group_distance(*group, 0, 11), degree, 1e-9);

    // An empty list and a null one both give infinity, which loses to any real distance when a
    // minimum is taken.
    GateGroup empty{"none", std::make_shared<const std::vector<GateLine>>()};
    EXPECT_EQ(gate_group_distance(empty, 0, 0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(gate_group_distance(GateGroup{"null", nullptr}, 0, 0), std::numeric_limits<double>::infinity());
    // A position that is not a number gives no distance from any line.
    EXPECT_EQ(gate_group_distance(*group, std::nan(""), 0), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace mrv::gates
