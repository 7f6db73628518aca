// A route found by the route search, fitted into a programme and sailed again.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boat/options.hpp"
#include "boat/rules.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"
#include "land/land_index.hpp"
#include "plans/program_fit.hpp"
#include "plans/replay.hpp"
#include "plans/route_from.hpp"
#include "search/boat_setup.hpp"
#include "search/route_search.hpp"
#include "support/biscay_scene.hpp"
#include "support/wind_source_fixture.hpp"

namespace mrv::plans {
namespace {

using search::biscay::Scene;
using search::biscay::scene;
using wind::wind_fixture::at;

// NM the route sails from the start to time t.
double sailed_until(const std::vector<search::RoutePoint>& points, double t) {
    double d = 0;
    for (std::size_t i = 1; i < points.size() && points[i - 1].time < t; ++i) {
        d += geometry::distance_nm(points[i - 1].lat, points[i - 1].lon, points[i].lat, points[i].lon);
    }
    return d;
}

// Each order of a programme steers within its tolerance, and half a degree of rounding, of the
// route's own steering; so, on top of the replay's own drift, the programme's boat can stray
// from the route's by at most the distance sailed times the sine of that angle.
double allowed_apart(const FittedProgram& program, double sailed, double drift) {
    return sailed * std::sin((program.tolerance + 0.5) * std::numbers::pi / 180) + drift;
}

TEST(ReplayOfASearchedRoute, TheProgrammeSailsCloseToTheRoute) {
    const Scene& s = scene();
    ASSERT_EQ(s.found.reason, search::EndReason::Arrived);
    ASSERT_GT(s.found.points.size(), 10u);
    const KeptRoute kept{s.found.points, s.found.start_time, s.start.start, s.found.reason};

    struct Case {
        std::uint64_t max_orders;
        double hours;
    };
    const Case cases[] = {{1000, 24}, {8, 24}, {3, 24}, {3, 6}};
    for (const Case& c : cases) {
        const FittedProgram program = fit_program(kept.points, kept.start_time, true, c.hours, c.max_orders);
        ASSERT_TRUE(program.fits) << c.max_orders;
        ASSERT_LE(program.orders.size(), c.max_orders + 1);
        const Replay r = replay(s.setup, s.wind, kept, kept.start, s.start.destination_lat, s.start.destination_lon,
                                s.start.destination_radius, nullptr, program);
        // The route's own orders, sailed minute by minute, keep to the route and arrive with it.
        EXPECT_LT(r.drift, 0.5) << c.max_orders;
        ASSERT_TRUE(r.route.reached) << c.max_orders;
        EXPECT_NEAR(r.route.value, s.found.end_time, 600) << c.max_orders;

        EXPECT_EQ(r.at, std::min(program.end, kept.points.back().time)) << c.max_orders;
        const double sailed = sailed_until(kept.points, r.at);
        EXPECT_LE(r.apart, allowed_apart(program, sailed, r.drift)) << c.max_orders;
        EXPECT_LE(std::fabs(r.behind), r.apart + 1e-9) << c.max_orders;
        if (program.tolerance == 0) {
            // Nothing merged: the programme is the route's own orders, and sails the same track.
            EXPECT_EQ(r.apart, 0) << c.max_orders;
            EXPECT_EQ(r.program.reached, r.route.reached) << c.max_orders;
            EXPECT_EQ(r.program.value, r.route.value) << c.max_orders;
        }
    }
}

TEST(ReplayOfASearchedRoute, AProgrammeFromLaterOn) {
    const Scene& s = scene();
    ASSERT_EQ(s.found.reason, search::EndReason::Arrived);
    const KeptRoute kept{s.found.points, s.found.start_time, s.start.start, s.found.reason};
    const auto later = route_from(kept, kept.start, kept.start_time + 6 * 3600 + 1234);
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->start_time, kept.start_time + 6 * 3600 + 1234);
    const FittedProgram program = fit_program(later->points, later->start_time, true, 6, 4);
    ASSERT_TRUE(program.fits);
    ASSERT_FALSE(program.orders.empty());
    EXPECT_EQ(program.orders[0].time, later->start_time);
    const Replay r = replay(s.setup, s.wind, *later, later->start, s.start.destination_lat, s.start.destination_lon,
                            s.start.destination_radius, nullptr, program);
    EXPECT_LT(r.drift, 0.5);
    EXPECT_TRUE(r.route.reached);
    EXPECT_EQ(r.at, later->start_time + 6 * 3600);
    EXPECT_LE(r.apart, allowed_apart(program, sailed_until(later->points, r.at), r.drift));

    // After the route's end there is nothing to program.
    EXPECT_FALSE(route_from(kept, kept.start, kept.points.back().time + 60).has_value());
}

}  // namespace
}  // namespace mrv::plans
