/*
 * Checks leg_blocked, which says whether a sailed segment, or a run of step pieces, breaks a gate,
 * enters a zone or crosses land. World supplies one gate and one zone, the shared land index
 * supplies the island, and a BlockTests carries whichever of the three a case keeps. Obstacles
 * that are not kept must not block.
 */
#include "search/internal/step_checks.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gates/gate_line.hpp"
#include "support/land_fixture.hpp"

namespace mrv::search {
namespace {

FrontPoint at(double lat, double lon) {
    FrontPoint p;
    p.lat = lat;
    p.lon = lon;
    return p;
}

// A gate from (0, 0) to (0, 10) to be passed to port (northwards); a zone over 5..6 N,
// 5..6 E; the test world's island over 10..10.5 N, 10..10.5 E.
struct World {
    std::vector<gates::GateGroup> gates;
    std::vector<gates::ZonePolygon> zones;

    // Gate ends and zone corners are written latitude first. The box becomes a polygon through
    // prepare_zones.
    World() {
        auto lines = std::make_shared<std::vector<gates::GateLine>>();
        lines->push_back(gates::GateLine::between({0, 0}, {0, 10}, boat::Side::port, false));
        gates.push_back({"gate", lines});
        const gates::ZoneOutline zone{std::string("box"), {{5, 5}, {5, 6}, {6, 6}, {6, 5}}};
        gates::prepare_zones(std::span(&zone, 1), zones);
    }
};

struct BlockCase {
    std::string name;
    bool gates, zones, land;
    FrontPoint from, to;
    bool blocked;
};

TEST(LegBlocked, OneSegmentAgainstWhatWasKept) {
    const World w;
    const land::LandIndex& land = land::land_test::test_world_index();
    // Both ends of the land segment lie outside the island, at 9.9 and 10.6 N, so a check of the
    // end points alone would miss the crossing. The gate blocks by direction: from 1 to -1 N is
    // refused, the reverse passes.
    const BlockCase cases[] = {
        {"nothing kept, over land", false, false, false, at(9.9, 10.2), at(10.6, 10.2), false},
        {"land", false, false, true, at(9.9, 10.2), at(10.6, 10.2), true},
        {"land kept, open water", false, false, true, at(9.0, 10.2), at(9.5, 10.2), false},
        {"land not kept", true, true, false, at(9.9, 10.2), at(10.6, 10.2), false},
        {"zone", false, true, false, at(4.5, 5.5), at(5.5, 5.5), true},
        {"zone not kept", true, false, true, at(4.5, 5.5), at(5.5, 5.5), false},
        {"gate the wrong way", true, false, false, at(1, 5), at(-1, 5), true},
        {"gate the right way", true, true, true, at(-1, 5), at(1, 5), false},
        {"everything kept, clear", true, true, true, at(2, 2), at(3, 3), false},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh BlockTests keeps nothing, so each case starts without the obstacles of the one
        // before.
        BlockTests t;
        if (c.gates) t.gates = w.gates;
        if (c.zones) t.zones = w.zones;
        if (c.land) t.land = &land;
        EXPECT_EQ(leg_blocked(t, c.from, c.to), c.blocked);
    }
}

TEST(LegBlocked, EachPieceFromItsStartToItsEnd) {
    const World w;
    const land::LandIndex& land = land::land_test::test_world_index();
    const BlockTests t{w.gates, w.zones, &land};
    auto piece = [](FrontPoint from, FrontPoint to) {
        StepPiece p;
        p.start = from;
        p.result.end = to;
        return p;
    };
    // The chord from the first start to the last end would cross the island; the pieces go round it.
    std::vector<StepPiece> around = {piece(at(9.8, 9.8), at(9.8, 10.7)), piece(at(9.8, 10.7), at(10.7, 10.7))};
    EXPECT_FALSE(leg_blocked(t, around));
    EXPECT_TRUE(leg_blocked(t, at(9.8, 9.8), at(10.7, 10.7)));
    // The last piece enters the zone.
    std::vector<StepPiece> into = {piece(at(3, 5.5), at(4, 5.5)), piece(at(4, 5.5), at(5.2, 5.5))};
    // The first piece stops at 4 N, clear of the zone, and the second crosses its southern edge at
    // 5 N, so the answer must not rest on the first piece alone.
    EXPECT_TRUE(leg_blocked(t, into));
    EXPECT_FALSE(leg_blocked(BlockTests{}, into));
    // With no pieces there is nothing to block, even with every obstacle kept.
    EXPECT_FALSE(leg_blocked(t, std::span<const StepPiece>{}));
}

}  // namespace
}  // namespace mrv::search
