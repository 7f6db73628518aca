// Routes that must first sail away from their destination to get round land: the search that
// folds its progress at the finish keeps its fronts near the straight way there, and a second
// search runs when the first stalls behind land. Natural Earth's land, the packaged boats, and a
// uniform 15 kt westerly over western Europe.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "base/log_capture.hpp"
#include "boat/options.hpp"
#include "boat/rules.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"
#include "search/boat_setup.hpp"
#include "search/route_search.hpp"
#include "support/natural_earth_fixture.hpp"
#include "support/wind_source_fixture.hpp"

namespace mrv::search {
namespace {

using wind::wind_fixture::at;

// 15 kt from the west everywhere from 62 N to 30 N and 25 W to 20 E, for `hours` hours.
wind::WindSource europe_westerly(std::uint32_t hours) {
    return wind::WindSource::run(wind::wind_fixture::steady_run(0, wind::wind_fixture::hours_range(0, hours),
                                                                {15.0, 0.0}, wind::LatLonGrid{46, 33, 62, -25, 1, 1}));
}

BoatSetup packaged_boat(const std::string& id) {
    static const boat::Rules rules = [] {
        auto r = boat::load_rules(std::filesystem::path(MRV_SOURCE_DIR) / "rules", std::nullopt);
        if (!r) throw std::runtime_error(r.error().chain());
        return std::move(*r);
    }();
    const boat::BoatPtr b = boat::boat_by_id(rules, id);
    if (!b) throw std::runtime_error("no boat " + id);
    return BoatSetup::make(b, boat::kAllOptions, {.stamina = true}, true);
}

struct Passage {
    const char* name;
    const char* boat;
    double from_lat, from_lon, to_lat, to_lon;
    std::uint32_t wind_hours;  // the search runs to the end of the wind when it does not arrive
    const char* search;  // the search that finds the route
};

void PrintTo(const Passage& p, std::ostream* os) { *os << p.name << " " << p.boat; }

SearchStart passage_start(const Passage& p) {
    SearchStart s;
    s.start.time = at(0);
    s.start.lat = p.from_lat;
    s.start.lon = p.from_lon;
    s.start.heading = 180;
    s.start.twa = geometry::wrap180(270 - 180);
    s.start.penalty_ratio = 1;
    s.start.stamina = 100;
    s.start.sail = 1;
    s.start.tack = s.start.twa > 0;
    s.land = land::land_test::natural_earth();
    s.destination_lat = p.to_lat;
    s.destination_lon = p.to_lon;
    s.destination_radius = 5;
    s.time_limit = at(p.wind_hours + 24.0);
    return s;
}

class AroundLand : public testing::TestWithParam<Passage> {};

// Brittany into the Mediterranean must first sail west, away from the finish, round Cabo São
// Vicente: the first search stalls in the south-east of Biscay and the unfolded one finds the
// way. Rounding Ushant and the Skagen stays within the first search's reach.
TEST_P(AroundLand, ArrivesWithoutCrossingLandAndSaysWhichSearchFoundIt) {
    const Passage& p = GetParam();
    const SearchStart start = passage_start(p);
    SearchResult r;
    std::string log;
    {
        testing_support::LogCapture capture;
        const auto logged = logger("mrv_search::route");
        const auto level = logged->level();
        logged->set_level(spdlog::level::debug);
        r = route(packaged_boat(p.boat), europe_westerly(p.wind_hours), start, {}, SearchSettings::defaults());
        logged->set_level(level);
        log = capture.text();
    }
    ASSERT_EQ(end_reason_text(r.reason), "arrived") << p.name << " " << p.boat;
    EXPECT_EQ(search_form_text(r.form), p.search);
    EXPECT_NE(log.find(std::string("route ended reason=arrived")), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("search=") + p.search), std::string::npos) << log;
    ASSERT_GE(r.points.size(), 2u);
    for (std::size_t i = 1; i < r.points.size(); ++i) {
        const RoutePoint& a = r.points[i - 1];
        const RoutePoint& b = r.points[i];
        ASSERT_FALSE(start.land->crosses(a.lat, a.lon, b.lat, b.lon))
            << "step " << i << " from " << a.lat << ", " << a.lon << " to " << b.lat << ", " << b.lon;
    }
    const RoutePoint& last = r.points.back();
    EXPECT_LE(geometry::distance_nm(last.lat, last.lon, p.to_lat, p.to_lon), start.destination_radius + 0.05);
    if (std::string_view(p.name) == "Iberia") {
        // Round the peninsula: south of Cabo São Vicente and west of Portugal on the way.
        double south = 90;
        double west = 180;
        for (const RoutePoint& q : r.points) {
            south = std::min(south, q.lat);
            west = std::min(west, q.lon);
        }
        EXPECT_LT(south, 37.0);
        EXPECT_LT(west, -9.0);
    }
}

// The IMOCA arrives in about 68 h, the Class40 in about 99 h: each gets a little more wind than
// it needs, since the first search runs to the wind's end before the second starts.
INSTANTIATE_TEST_SUITE_P(Passages, AroundLand,
                         testing::Values(Passage{"Iberia", "imoca", 48, -5.2, 37.4, -0.8, 80, "unfolded"},
                                         Passage{"Iberia", "class40", 48, -5.2, 37.4, -0.8, 110, "unfolded"},
                                         Passage{"Ushant", "imoca", 47.0, -5.0, 50.0, -2.5, 48, "first"},
                                         Passage{"Skagen", "imoca", 56.5, 6.5, 56.9, 11.2, 48, "first"}),
                         [](const auto& test) { return std::string(test.param.name) + "_" + test.param.boat; });

}  // namespace
}  // namespace mrv::search
