// When a search that did not arrive counts as stalled behind land: its fronts stopped closing
// on the mark while land lay between the nearest of them and the mark.
#include <gtest/gtest.h>

#include "search/internal/stalled_search.hpp"
#include "support/land_fixture.hpp"

namespace mrv::search {
namespace {

// Isochrones an hour apart, one node each, at these positions (lat, lon), after the start's.
SearchResult fronts_at(std::initializer_list<std::pair<double, double>> positions) {
    SearchResult r;
    r.isochrones.push_back({{PathNode{}}, 0});
    double t = 0;
    for (const auto& [lat, lon] : positions) {
        PathNode n;
        n.lat = lat;
        n.lon = lon;
        t += 3600;
        r.isochrones.push_back({{n}, t});
    }
    return r;
}

TEST(StalledSearch, OnlyFrontsThatStoppedClosingWithLandBeforeThem) {
    // The test world's island spans 10 to 10.5 N and 10 to 10.5 E; the mark lies east of it.
    Leg leg;
    leg.lat = 10.25;
    leg.lon = 11.0;
    const land::LandIndex& land = land::land_test::test_world_index();
    struct Case {
        const char* what;
        SearchResult result;
        bool stalled;
    };
    const Case cases[] = {
        {"held west of the island", fronts_at({{10.25, 9.0}, {10.25, 9.5}, {10.25, 9.6}, {10.25, 9.6}, {10.3, 9.6}}),
         true},
        {"still closing behind the island",
         fronts_at({{10.25, 9.0}, {10.25, 9.2}, {10.25, 9.4}, {10.25, 9.6}, {10.25, 9.8}}), false},
        {"held in open water north of the island",
         fronts_at({{12.0, 9.0}, {12.0, 9.5}, {12.0, 9.5}, {12.0, 9.5}, {12.0, 9.5}}), false},
        {"closing by less than a mile late on",
         fronts_at({{10.25, 9.0}, {10.25, 9.5}, {10.25, 9.6}, {10.25, 9.6}, {10.25, 9.61}}), true},
        {"too short to judge", fronts_at({{10.25, 9.5}, {10.25, 9.5}}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(stalled_behind_land(c.result, leg, land), c.stalled) << c.what;
}

}  // namespace
}  // namespace mrv::search
