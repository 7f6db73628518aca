/*
 * Checks two decisions around subsearches: whether any of a set of positions lies outside the fan
 * seen from an origin, and which finished subsearch is the best. Both are tested on hand-made
 * values, so no search runs.
 */
#include "search/internal/subsearch.hpp"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "gates/gate_targets.hpp"
#include "support/land_fixture.hpp"

namespace mrv::search {
namespace {

gates::OpenWater land_only() { return {&land::land_test::test_world_index(), nullptr}; }

TEST(OutsideFan, ByTable) {
    SearchSettings s;
    s.fan = 110;
    struct Case {
        const char* name;
        std::vector<boat::LatLon> positions;
        bool outside;
    };
    // The fan reaches 110 degrees to either side of the reference bearing, here north. One
    // position outside is enough for true, and an empty list gives false.
    const std::vector<Case> cases = {
        {"ahead", {{1, 0}, {1, 1}}, false},
        {"one behind", {{1, 0}, {-1, 0.1}}, true},
        {"just inside at 109 degrees", {{-0.32533400986237054, 0.9448915542989549}}, false},
        {"a longitude a turn away", {{1, 359.5}}, false},
        {"behind but on land", {{10.25, 10.25}}, false},
        {"none", {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outside_fan(c.positions, land_only(), 0, 0, 0, 0, s), c.outside) << c.name;
    }
    // Seen from the origin the reference bearing turns the fan.
    EXPECT_FALSE(outside_fan(std::vector<boat::LatLon>{{-1, 0.1}}, {}, 0, 0, 0, 180, s));
}

TEST(BestSubsearch, SmallestDurationFirstOnTies) {
    auto result = [](double start, double end) {
        SearchResult r;
        r.start_time = start;
        r.end_time = end;
        return std::optional<SearchResult>(r);
    };
    // The durations are 50, 50, 40 and 40; empty entries are skipped.
    const std::vector<std::optional<SearchResult>> results = {std::nullopt,  result(0, 50), result(10, 60),
                                                              result(0, 40), result(5, 45), std::nullopt};
    const SearchResult* best = best_subsearch(results, nullptr);
    ASSERT_NE(best, nullptr);
    // The pointer leads into the vector itself, so the vector must outlive it.
    EXPECT_EQ(best, &*results[3]);  // 40, the earlier of two equal durations

    SearchResult current;
    current.start_time = 0;
    current.end_time = 40;
    // The current result also lasts 40, and a tie keeps it.
    EXPECT_EQ(best_subsearch(results, &current), &current);
    EXPECT_EQ(best_subsearch(std::vector<std::optional<SearchResult>>{std::nullopt}, nullptr), nullptr);
}

}  // namespace
}  // namespace mrv::search
