/*
 * Checks the choice of boats for a leg: an entry counts when its polar id matches, its status is
 * exactly "current" and a boat was built for it, and the ids keep the index order. One test uses
 * made-up entries, the other the rules in the source tree, so an edit to those rules can fail it
 * too.
 */
#include "boat/race_boats.hpp"

#include <algorithm>
#include <filesystem>

#include "boat/rules.hpp"

#include <gtest/gtest.h>

namespace mrv::boat {
namespace {

TEST(LegBoats, CurrentBuiltBoatsOfThePolarInIndexOrder) {
    const std::vector<IndexedBoat> index = {
        {"imoca-foils", 7, "current", true},   {"imoca-old", 7, "retired", true},  // not in use
        {"class40", 8, "current", true},  // another polar
        {"imoca-broken", 7, "current", false},  // no boat was built for it
        {"imoca-dagger", 7, "Current", true},  // status compared exactly
        {"imoca", 7, "current", true},
    };
    EXPECT_EQ(leg_boats(index, 7), (std::vector<std::string>{"imoca-foils", "imoca"}));
    EXPECT_EQ(leg_boats(index, 8), (std::vector<std::string>{"class40"}));
    EXPECT_TRUE(leg_boats(index, 9).empty());
}

TEST(LegBoats, TheShippedRulesGiveEachBoatUnderItsOwnPolarId) {
    const auto rules = load_rules(std::filesystem::path(MRV_SOURCE_DIR) / "rules", std::nullopt);
    ASSERT_TRUE(rules) << rules.error().chain();
    const auto index = indexed_boats(*rules);
    ASSERT_EQ(index.size(), rules->index.boats.size());
    for (const BoatEntry& e : rules->index.boats) {
        const auto ids = leg_boats(*rules, e.polar_id);
        // Searches the list instead of comparing it whole, since several boats may share a polar
        // id.
        EXPECT_NE(std::find(ids.begin(), ids.end(), e.id), ids.end()) << e.id;
    }
}

}  // namespace
}  // namespace mrv::boat
