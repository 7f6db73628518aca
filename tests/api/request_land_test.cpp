// The land a route, a sail run or a projection goes around: never none by accident. While the
// land the configuration wants is not loaded, a request is refused unless it asks for noLand.
#include <string>

#include <gtest/gtest.h>

#include "api/build_state.hpp"
#include "api/routes/request_land.hpp"
#include "land_writer.hpp"
#include "state_fixture.hpp"

namespace mrv::api::test {
namespace {

TEST(RequestLand, RefusedOnlyWhileTheWantedLandIsMissing) {
    struct Case {
        const char* name;
        std::string land;
        bool file;  // the data folder holds the default index
        bool no_land;
        bool refused;
        bool has_land;
    };
    const Case cases[] = {
        {"default land, none loaded yet", "f", false, false, true, false},
        {"default land missing, the request goes without", "f", false, true, false, false},
        {"default land loaded", "f", true, false, false, true},
        {"default land loaded, the request goes without", "f", true, true, false, false},
        {"land turned off by the configuration", "none", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ApiConfig config = base_config(dir.path());
        config.land = c.land;
        if (c.file) {
            land_writer::LandShapes shapes;
            shapes.source = "an island";
            shapes.add_box(10, 10, 12, 12);
            write_bytes(config.data_dir / "land" / "land-f.bin", land_writer::build_index(shapes));
        }
        auto built = build_state(config);
        ASSERT_TRUE(built.has_value()) << built.error().chain();
        const auto land = land_for_request(built->state->feed, c.no_land);
        ASSERT_EQ(!land.has_value(), c.refused);
        if (c.refused) {
            EXPECT_EQ(land.error().status, 503);
            EXPECT_EQ(land.error().message, kNoLandYet);
            continue;
        }
        EXPECT_EQ(*land != nullptr, c.has_land);
    }
}

}  // namespace
}  // namespace mrv::api::test
