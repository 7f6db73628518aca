/*
 * Checks how the nodes of an isochrone become lines to draw, and how those lines are split where
 * they meet land or a zone. isochrone_lines reduces each run of nodes in one sector to a single
 * point and joins neighbouring runs of a leg. split_line_at_land breaks one line into pieces, and
 * split_lines_at_land goes from nodes to split lines in one call. Results are compared by
 * longitude alone, so each test node has its own.
 */
#include "search/route_lines.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "gates/zone_set.hpp"
#include "support/land_fixture.hpp"

namespace mrv::search {
namespace {

// Field order matters, since the cases fill it by position: leg, sector, distance, longitude.
struct Node {
    std::uint8_t leg;
    std::uint16_t sector;
    float distance;
    double lon;
};

// Nodes at latitude 1, told apart by their longitude.
std::vector<PathNode> nodes(std::initializer_list<Node> list) {
    std::vector<PathNode> out;
    for (const Node& n : list) {
        PathNode p;
        p.leg = n.leg;
        p.sector = n.sector;
        p.distance = n.distance;
        p.lon = n.lon;
        p.lat = 1;
        out.push_back(p);
    }
    return out;
}

// The longitudes of each line.
std::vector<std::vector<double>> lons(const std::vector<geometry::LonLatLine>& lines) {
    std::vector<std::vector<double>> out;
    for (const geometry::LonLatLine& line : lines) {
        out.emplace_back();
        for (const geometry::LonLat& p : line) out.back().push_back(p.lon);
    }
    return out;
}

TEST(IsochroneLines, RunsJoinOrBreak) {
    struct Case {
        const char* name;
        std::vector<PathNode> nodes;
        std::vector<std::vector<double>> lines;
    };
    // Sectors 10 and 12 join, 10 and 13 do not. In the run of sector 5 the distances 2, 3, 3 and
    // -1 leave longitude 3, the first of the two farthest. Falling from sector 8 to 3 does not
    // break a line. A run with gaps on both sides would be a single point, which makes no line.
    const Case cases[] = {
        {"no node", {}, {}},
        {"one sector apart", nodes({{0, 9, 1, 1}, {0, 10, 1, 2}}), {{1, 2}}},
        {"a gap of one sector still joins", nodes({{0, 9, 1, 1}, {0, 10, 1, 2}, {0, 12, 1, 3}}), {{1, 2, 3}}},
        {"a gap of two sectors breaks",
         nodes({{0, 9, 1, 1}, {0, 10, 1, 2}, {0, 13, 1, 3}, {0, 14, 1, 4}}),
         {{1, 2}, {3, 4}}},
        {"a run gives its farthest node, the first of equals",
         nodes({{0, 4, 1, 1}, {0, 5, 2, 2}, {0, 5, 3, 3}, {0, 5, 3, 4}, {0, 5, -1, 5}}),
         {{1, 3}}},
        {"another leg breaks", nodes({{0, 1, 1, 1}, {0, 2, 1, 2}, {1, 3, 1, 3}, {1, 4, 1, 4}}), {{1, 2}, {3, 4}}},
        {"one node per leg gives no line", nodes({{0, 1, 1, 1}, {1, 2, 1, 2}, {2, 3, 1, 3}}), {}},
        {"a lone run between gaps is dropped",
         nodes({{0, 1, 1, 1}, {0, 2, 1, 2}, {0, 6, 1, 3}, {0, 10, 1, 4}, {0, 11, 1, 5}}),
         {{1, 2}, {4, 5}}},
        {"a lower sector of the same leg continues", nodes({{0, 8, 1, 1}, {0, 3, 1, 2}}), {{1, 2}}},
        {"the same sector again after another is a new run",
         nodes({{0, 5, 1, 1}, {0, 6, 1, 2}, {0, 5, 1, 3}}),
         {{1, 2, 3}}},
    };
    for (const Case& c : cases) EXPECT_EQ(lons(isochrone_lines(c.nodes)), c.lines) << c.name;
}

TEST(IsochroneLines, PointsAreLonThenLat) {
    std::vector<PathNode> n = nodes({{0, 1, 1, 7}, {0, 2, 1, 8}});
    n[0].lat = -3;
    const auto lines = isochrone_lines(n);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0][0].lon, 7);
    EXPECT_EQ(lines[0][0].lat, -3);
}

// The test world's island covers [10, 10.5] x [10, 10.5] (lon x lat); the zone below is
// [20, 21] x [-1, 1].
gates::ZoneSet one_zone() {
    // Zone corners are latitude first, the reverse of the line points: {-1, 20} is 1 S, 20 E.
    std::vector<gates::ZoneOutline> outline = {{"Box", {{-1, 20}, {-1, 21}, {1, 21}, {1, 20}}}};
    std::vector<gates::ZonePolygon> zones;
    gates::prepare_zones(outline, zones);
    return gates::ZoneSet(std::move(zones));
}

TEST(SplitLineAtLand, PiecesAroundCrossings) {
    const land::LandIndex& land = land::land_test::test_world_index();
    const gates::ZoneSet zones = one_zone();
    struct Case {
        const char* name;
        geometry::LonLatLine line;
        std::vector<std::vector<double>> pieces;
    };
    // A segment that crosses is dropped whole, not cut at the shore: 9.9 to 10.6 vanishes, and its
    // ends stay only as ends of the neighbouring segments. When the first segment is dropped, 9.9
    // is left alone and goes too.
    const Case cases[] = {
        {"empty line", {}, {}},
        {"clear line", {{9.0, 9.0}, {9.2, 9.0}, {9.4, 9.0}}, {{9.0, 9.2, 9.4}}},
        {"middle segment over the island",
         {{9.8, 10.2}, {9.9, 10.2}, {10.6, 10.2}, {10.7, 10.2}},
         {{9.8, 9.9}, {10.6, 10.7}}},
        {"a one-point piece is dropped", {{9.9, 10.2}, {10.6, 10.2}, {10.7, 10.2}}, {{10.6, 10.7}}},
        {"every segment over the island", {{9.9, 10.2}, {10.6, 10.2}, {9.8, 10.3}}, {}},
        {"a segment through the zone", {{19.5, 0}, {19.8, 0}, {21.2, 0}, {21.5, 0}}, {{19.5, 19.8}, {21.2, 21.5}}},
    };
    for (const Case& c : cases) {
        // A new vector for each case keeps earlier pieces out of the comparison.
        std::vector<geometry::LonLatLine> out;
        split_line_at_land(c.line, &land, &zones, out);
        EXPECT_EQ(lons(out), c.pieces) << c.name;
    }
}

TEST(SplitLinesAtLand, CutsOnlyWhatIsGiven) {
    const land::LandIndex& land = land::land_test::test_world_index();
    const gates::ZoneSet zones = one_zone();
    const gates::ZoneSet no_zones;
    // Two lines at latitude 0.2 through the zone, and a third at latitude 10.2 over the island.
    std::vector<PathNode> n = nodes({{0, 1, 1, 19.5}, {0, 2, 1, 21.5}, {0, 3, 1, 22}, {1, 1, 1, 9.5}, {1, 2, 1, 10.8}});
    // Moves the nodes off the helper's latitude 1, so that leg 0 runs through the zone and leg 1
    // over the island.
    for (PathNode& p : n) p.lat = p.leg == 0 ? 0.2 : 10.2;
    struct Case {
        const char* name;
        const land::LandIndex* land;
        const gates::ZoneSet* zones;
        std::vector<std::vector<double>> lines;
    };
    // Leg 0 gives one line of three points, and the zone removes its first segment, leaving 21.5
    // to 22. Leg 1 has a single segment, so land removes its whole line. A null pointer turns that
    // check off.
    const Case cases[] = {
        {"neither", nullptr, nullptr, {{19.5, 21.5, 22}, {9.5, 10.8}}},
        {"an empty zone set counts as none", nullptr, &no_zones, {{19.5, 21.5, 22}, {9.5, 10.8}}},
        {"land only", &land, nullptr, {{19.5, 21.5, 22}}},
        {"zones only", nullptr, &zones, {{21.5, 22}, {9.5, 10.8}}},
        {"both", &land, &zones, {{21.5, 22}}},
    };
    for (const Case& c : cases) EXPECT_EQ(lons(split_lines_at_land(n, c.land, c.zones)), c.lines) << c.name;
}

}  // namespace
}  // namespace mrv::search
