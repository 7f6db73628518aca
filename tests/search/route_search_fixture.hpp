#pragma once
// Scenes for the router's tests whose answers can be worked out by hand: boats built in memory
// with the same speed at every sail, uniform winds over a grid around the scene, and starts.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boat/boat.hpp"
#include "boat/game_rules.hpp"
#include "boat/payload.hpp"
#include "boat/sail.hpp"
#include "gates/gate_line.hpp"
#include "gates/search_mark.hpp"
#include "land/land_index.hpp"
#include "search/boat_setup.hpp"
#include "search/search_settings.hpp"
#include "search/search_start.hpp"
#include "support/test_boat.hpp"
#include "support/wind_source_fixture.hpp"
#include "wind/wind_source.hpp"

namespace mrv::search::search_fixture {

using test_boat::game_rules;

// The polar's axes: twa 0, 30, 60, 90, 120, 150, 180 and tws 0, 10, 20, 40.
using Rows = std::vector<std::vector<double>>;

// Rows whose speed at a twa holds at every wind above 0.
using test_boat::steady_rows;

// The same speed at every twa and wind above 0.
inline Rows flat_rows(double speed) { return steady_rows(std::vector<double>(7, speed)); }

// Half the wind speed at every twa.
inline Rows half_wind_rows() { return Rows(7, std::vector<double>{0, 5, 10, 20}); }

// Every sail sails the same table; the maneuvers cost 300 s at half speed in light wind.
inline boat::BoatPtr make_boat(const Rows& speeds) {
    boat::PolarPayload p = test_boat::payload_frame(7, "scene boat", {0, 30, 60, 90, 120, 150, 180});
    for (std::uint8_t id = 1; id <= 7; ++id) {
        p.sails.push_back({id, std::string(boat::SAIL_VARIANTS[id - 1]), speeds});
    }
    boat::WinchManeuver m;
    m.standard = boat::WinchCurve{{0.5, 300}, {0.5, 600}};
    m.pro = boat::WinchCurve{{0.7, 200}, {0.7, 400}};
    m.std_timer_sec = 300;
    m.std_ratio = 0.5;
    m.pro_timer_sec = 200;
    m.pro_ratio = 0.7;
    p.winch = {10.0, 30.0, m, m, m};
    return test_boat::build("scene", "Scene 60", p, game_rules());
}

inline BoatSetup setup_of(const boat::BoatPtr& boat) { return BoatSetup::make(boat, 0, {}, true); }

// 10 kt at every angle and wind, built once for the program.
inline const BoatSetup& flat_boat() {
    static const BoatSetup s = setup_of(make_boat(flat_rows(10)));
    return s;
}

// Fewer sectors than the defaults: for tests that look at times and reasons, not at fine routes.
inline SearchSettings light_settings() {
    SearchSettings s;
    s.sectors = 180;
    s.sector_growth = 0;
    s.max_sectors = 360;
    return s;
}

// A gate group "Gate" of one line from (lat0, lon0) to (lat1, lon1).
inline gates::GateGroup gate(double lat0, double lon0, double lat1, double lon1, boat::Side side = boat::Side::any) {
    return {"Gate", std::make_shared<const std::vector<gates::GateLine>>(std::vector<gates::GateLine>{
                        gates::GateLine::between({lat0, lon0}, {lat1, lon1}, side, false)})};
}

// A grid of 0.5 degrees from 20 N to 20 S and from 10 W to 30 E.
inline const wind::LatLonGrid kSceneGrid{81, 81, 20, -10, 0.5, 0.5};

// Knots towards the east and the north of a wind from `twd` at `tws`.
inline wind::wind_fixture::Knots from_direction(double twd, double tws) {
    const double r = twd * std::numbers::pi / 180.0;
    return {-tws * std::sin(r), -tws * std::cos(r)};
}

// The same wind everywhere for `hours` hours from kDay.
inline wind::WindSource uniform_wind(double twd, double tws, std::uint32_t hours = 48) {
    return wind::WindSource::run(wind::wind_fixture::steady_run(0, wind::wind_fixture::hours_range(0, hours),
                                                                from_direction(twd, tws), kSceneGrid));
}

// The boat at a place and time, on the tack of its twa, under its first sail, fully rested.
inline SearchStart start_at(double time, double lat, double lon, double heading, double twa) {
    SearchStart s;
    s.start.time = time;
    s.start.lat = lat;
    s.start.lon = lon;
    s.start.heading = heading;
    s.start.twa = twa;
    s.start.penalty_left = 0;
    s.start.penalty_ratio = 1;
    s.start.stamina = 100;
    s.start.sail = 1;
    s.start.tack = twa > 0;
    s.time_limit = time + 48 * 3600.0;
    return s;
}

// A land index held elsewhere, shared without being owned.
inline std::shared_ptr<const land::LandIndex> borrowed(const land::LandIndex& land) {
    return std::shared_ptr<const land::LandIndex>(std::shared_ptr<const land::LandIndex>(), &land);
}

}  // namespace mrv::search::search_fixture
