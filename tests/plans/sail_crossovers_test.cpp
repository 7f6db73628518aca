#include "plans/sail_crossovers.hpp"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "support/boat_setup_fixture.hpp"

namespace mrv::plans {
namespace {

using boat::Sail;

// The test boat with Jib and Spi alone: the Jib makes 10 kt from twa 20 on, the Spi
// 9 + 3 (twa - 90) / 30 kt from 90 to 120, so the Spi is best above twa 100 and stays best
// up to 180 (11 kt there); at 100 they tie and the Jib, the lower id, is best.
TEST(SailCrossovers, WhereTheBestSailChanges) {
    struct Case {
        const char* name;
        double twa, span;
        double below;
        std::optional<Sail> sail_below;
        double above;
        std::optional<Sail> sail_above;
    };
    const Case cases[] = {
        {"a span of 0", 90, 0, 0, std::nullopt, 0, std::nullopt},
        {"the Spi ten degrees and a tenth up", 90, 30, 30, std::nullopt, 10.1, Sail::Spi},
        {"port is the same", -90, 30, 30, std::nullopt, 10.1, Sail::Spi},
        {"the change inside the first degree", 100, 30, 30, std::nullopt, 0.1, Sail::Spi},
        {"the Jib below, where the two tie", 110, 30, 10, Sail::Jib, 30, std::nullopt},
        {"a span short of the change", 90, 10, 10, std::nullopt, 10, std::nullopt},
        {"a span ending past the change, off the degree", 90, 10.5, 10.5, std::nullopt, 10.1, Sail::Spi},
        {"nothing above 180", 180, 30, 30, std::nullopt, 0, std::nullopt},
        {"beyond 180 counts as 180", 200, 30, 30, std::nullopt, 0, std::nullopt},
        {"the range above cut at 180", 175, 30, 30, std::nullopt, 5, std::nullopt},
        {"the range below cut at 0", 5, 30, 5, std::nullopt, 30, std::nullopt},
        {"an angle that is not a number", std::nan(""), 30, 0, std::nullopt, 0, std::nullopt},
    };
    for (bool tables : {true, false}) {
        const search::BoatSetup setup = search::boat_fixture::setup(0, 0, tables);
        for (const Case& c : cases) {
            const SailCrossovers x = sail_crossovers(setup, c.twa, 15, c.span);
            EXPECT_NEAR(x.below, c.below, 1e-9) << c.name << (tables ? " (tables)" : "");
            EXPECT_EQ(x.sail_below, c.sail_below) << c.name << (tables ? " (tables)" : "");
            EXPECT_NEAR(x.above, c.above, 1e-9) << c.name << (tables ? " (tables)" : "");
            EXPECT_EQ(x.sail_above, c.sail_above) << c.name << (tables ? " (tables)" : "");
        }
    }
}

}  // namespace
}  // namespace mrv::plans
