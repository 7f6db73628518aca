#include "plans/projection_nearest.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/geodesy.hpp"
#include "plan_times.hpp"

namespace mrv::plans {
namespace {

using fixture::kT0;

struct Fix {
    double minutes, lat, lon;
};

// A hand-made track: one point per fix, each step's distance its index, the start with none.
Projection track(std::vector<Fix> fixes, ProjectionEnd end = ProjectionEnd::end_time) {
    Projection p;
    p.end = end;
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        search::ProjectionPoint q;
        q.state.time = kT0 + fixes[i].minutes * 60;
        q.state.lat = fixes[i].lat;
        q.state.lon = fixes[i].lon;
        q.state.sail = std::uint8_t(i + 1);
        q.distance = double(i);
        q.speed = 10;
        p.points.push_back(q);
    }
    return p;
}

// Along the equator, a tenth of a degree a minute, for four minutes.
Projection east() { return track({{0, 0, 0}, {1, 0, 0.1}, {2, 0, 0.2}, {3, 0, 0.3}, {4, 0, 0.4}}); }

TEST(NearestOnRoute, TheFootOfTheTarget) {
    struct Case {
        const char* name;
        Projection projection;
        double lat, lon;
        double minutes, at_lat, at_lon;
    };
    const Case cases[] = {
        {"a single point", track({{0, 1, 1}}), 5, 5, 0, 1, 1},
        {"behind the start", east(), 0.05, -0.3, 0, 0, 0},
        {"beside a segment", east(), 0.5, 0.25, 2.5, 0, 0.25},
        {"beyond the end", east(), -0.1, 0.9, 4, 0, 0.4},
        {"on a point", east(), 0, 0.2, 2, 0, 0.2},
        // Out and back: both legs pass the target at the same distance, the first wins.
        {"equally near segments", track({{0, 0, 0}, {10, 0, 1}, {20, 0, 0}}), 1, 0.5, 5, 0, 0.5},
        // A target written on the other side of the date line from a continuous track.
        {"across the date line", track({{0, 0, 179.9}, {1, 0, 180.1}}), 0.1, -179.95, 0.75, 0, 180.05},
    };
    for (const Case& c : cases) {
        const NearestPoint n = nearest_on_route(c.projection, c.lat, c.lon);
        EXPECT_NEAR(n.time, kT0 + c.minutes * 60, 1e-6) << c.name;
        EXPECT_NEAR(n.lat, c.at_lat, 1e-12) << c.name;
        EXPECT_NEAR(n.lon, c.at_lon, 1e-12) << c.name;
        EXPECT_NEAR(n.distance_nm, geometry::distance_nm(n.lat, n.lon, c.lat, c.lon), 1e-12) << c.name;
    }
}

TEST(ClipProjection, CutAtTheNearestPoint) {
    struct Case {
        const char* name;
        Projection projection;
        double lat, lon;
        std::vector<double> minutes;  // of the points kept
        ProjectionEnd end;
    };
    const Case cases[] = {
        {"nearest at the start", east(), 0.2, -0.5, {0}, ProjectionEnd::clipped},
        {"nearest at the last point",
         track({{0, 0, 0}, {1, 0, 0.1}}, ProjectionEnd::land),
         0,
         3,
         {0, 1},
         ProjectionEnd::land},
        {"nearest on a point", east(), 0.3, 0.2, {0, 1, 2}, ProjectionEnd::clipped},
        {"nearest inside a step", east(), -0.3, 0.25, {0, 1, 2, 2.5}, ProjectionEnd::clipped},
        {"a single point", track({{0, 1, 1}}, ProjectionEnd::arrived), 0, 0, {0}, ProjectionEnd::arrived},
    };
    for (const Case& c : cases) {
        const auto [clipped, n] = clip_projection(c.projection, c.lat, c.lon);
        EXPECT_EQ(clipped.end, c.end) << c.name;
        ASSERT_EQ(clipped.points.size(), c.minutes.size()) << c.name;
        for (std::size_t i = 0; i < c.minutes.size(); ++i) {
            EXPECT_NEAR(clipped.points[i].state.time, kT0 + c.minutes[i] * 60, 1e-6) << c.name << " " << i;
        }
        EXPECT_EQ(n.time, nearest_on_route(c.projection, c.lat, c.lon).time) << c.name;
    }
}

TEST(ClipProjection, TheAddedPointTakesItsStepsValues) {
    const auto [clipped, n] = clip_projection(east(), -0.3, 0.25);
    ASSERT_EQ(clipped.points.size(), 4u);
    const search::ProjectionPoint& mid = clipped.points.back();
    EXPECT_NEAR(mid.state.lon, 0.25, 1e-12);
    EXPECT_EQ(mid.state.lat, 0);
    EXPECT_NEAR(mid.distance, 1.5, 1e-12);  // the step to the fourth point, half of it
    EXPECT_EQ(mid.state.sail, 4);  // the values of the point the step ends at
    EXPECT_EQ(mid.speed, 10);
}

}  // namespace
}  // namespace mrv::plans
