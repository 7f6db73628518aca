/*
 * Checks that the records describing a search can be copied and taken apart without one copy
 * disturbing another. A start is copied and changed for a leg, and a gate is taken out of a list
 * of marks into a leg.
 */
#include <gtest/gtest.h>

#include "search/leg.hpp"
#include "gates/search_mark.hpp"
#include "search/search_start.hpp"
#include "search/start_order.hpp"

namespace mrv::route {
namespace {

// Only the shared pointer is copied: the test never needs a complete line.
std::shared_ptr<const std::vector<GateLine>> no_lines() { return nullptr; }

TEST(SearchRecords, CopiesOfAStartShareTheirPreparedParts) {
    SearchStart start;
    start.start.sail = 2;
    GateGroup group{"Gate 1", no_lines()};
    start.obstacles.push_back(group);
    start.destination_gate = group;
    start.night = NightRule{{{100, 200}, {300, 400}}, std::uint8_t{3}};

    SearchStart leg_copy = start;
    leg_copy.destination_lat = 12;
    // The windows belong to each copy, so dropping one here must leave the original's two.
    leg_copy.night->windows.pop_back();
    EXPECT_EQ(start.destination_lat, 0);
    EXPECT_EQ(start.night->windows.size(), 2u);
    EXPECT_EQ(leg_copy.obstacles[0].name, "Gate 1");
    EXPECT_EQ(leg_copy.start.sail, 2);
    EXPECT_EQ(leg_copy.land, nullptr);
    EXPECT_EQ(leg_copy.zones, nullptr);
}

TEST(SearchRecords, MarksAndLegs) {
    std::vector<SearchMark> marks = {Waypoint{47.0, -3.0, 0.5}, GateGroup{"Finish", no_lines()}};
    EXPECT_TRUE(std::holds_alternative<Waypoint>(marks[0]));
    EXPECT_EQ(std::get<GateGroup>(marks[1]).name, "Finish");

    Leg leg;
    leg.gate = std::get<GateGroup>(marks[1]);
    leg.index = 1;
    // Destroys the gate the leg was filled from, so the name below can only come from the leg's
    // own copy.
    marks.clear();  // a leg keeps its own share of the gate
    EXPECT_EQ(leg.gate->name, "Finish");

    StartOrder none;
    EXPECT_EQ(none.kind, OrderKind::none);
}

}  // namespace
}  // namespace mrv::route
