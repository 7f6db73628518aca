// The land index that the tool builds from Natural Earth's 1:10m land: real coastlines.
#include <string>

#include <gtest/gtest.h>

#include "land/land_index.hpp"
#include "support/natural_earth_fixture.hpp"

namespace mrv::land {
namespace {

// Both queries on real coasts, at places far enough from the shore that the detail of the outline
// does not matter.
TEST(NaturalEarthLand, KnowsLandFromSea) {
    const LandIndex& land = *land_test::natural_earth();
    EXPECT_NE(land.source().find("Natural Earth"), std::string::npos);
    ASSERT_EQ(land.closures().size(), 2u);

    // The poles differ: the data has land at the south pole and none at the north, where the
    // made-up test world has a cap.
    const struct {
        const char* what;
        double lat, lon;
        bool land;
    } points[] = {
        {"Paris", 48.8566, 2.3522, true},
        {"Madrid", 40.4168, -3.7038, true},
        {"the middle of the Atlantic", 30.0, -40.0, false},
        {"the Bay of Biscay", 45.0, -3.0, false},
        {"the Balearic Sea", 41.0, 3.0, false},
        {"the Pacific on the date line", 0.0, 180.0, false},
        {"inland Antarctica", -80.0, 45.0, true},
        {"the south pole", -90.0, 0.0, true},
        {"the north pole, on sea ice", 90.0, 0.0, false},
        {"Chukotka east of the date line", 66.0, -175.0, true},
        {"Chukotka west of the date line", 67.0, 175.0, true},
    };
    for (const auto& p : points) EXPECT_EQ(land.land_at(p.lat, p.lon), p.land) << p.what;

    // The Biscay segment joins two places the table above expects to be water, so its hit has to
    // come from the land between them. The equator segment is 1° long over the date line; the long
    // way round would meet Africa and South America. The Chukotka segment spans 4° over the same
    // line and must find land there.
    const struct {
        const char* what;
        double lat0, lon0, lat1, lon1;
        bool crosses;
    } segments[] = {
        {"from the Bay of Biscay to the Mediterranean through Spain", 45.0, -3.0, 41.0, 3.0, true},
        {"across the open Atlantic", 30.0, -40.0, 31.0, -39.0, false},
        {"over the date line at the equator", 0.0, 179.5, 0.0, -179.5, false},
        {"from the Bering Sea over Chukotka to the Arctic", 62.0, 178.0, 70.5, -178.0, true},
    };
    for (const auto& s : segments) EXPECT_EQ(land.crosses(s.lat0, s.lon0, s.lat1, s.lon1), s.crosses) << s.what;
}

}  // namespace
}  // namespace mrv::land
