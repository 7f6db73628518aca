#pragma once
// A small route of the real kind, shared by the tests that sail it again and the one that pins
// its digest: the packaged IMOCA across the Bay of Biscay in a veering westerly, with Natural
// Earth's land.
#include <cmath>
#include <filesystem>
#include <numbers>
#include <stdexcept>

#include "boat/options.hpp"
#include "boat/rules.hpp"
#include "geometry/wrap.hpp"
#include "search/boat_setup.hpp"
#include "search/route_search.hpp"
#include "support/natural_earth_fixture.hpp"
#include "support/wind_source_fixture.hpp"

namespace mrv::search::biscay {

using wind::wind_fixture::at;

// A westerly over the Bay of Biscay, veering from south-west to west-north-west over 30 hours
// and strongest at 48 N, on a quarter-degree grid from 49 N to 42 N and 12 W to 3 W.
inline wind::WindSource biscay_wind() {
    const wind::LatLonGrid grid{37, 29, 49, -12, 0.25, 0.25};
    const auto wind = [&](std::uint32_t lead, std::uint32_t row, std::uint32_t col) {
        const double lat = grid.la1 - row * grid.dj;
        const double lon = grid.lo1 + col * grid.di;
        const double h = lead;
        const double twd = 235 + 50 * h / 30 + 12 * std::sin((lon + 8) * 0.9);
        const double tws = 13 + 5 * std::cos((lat - 48) * 0.6) + 3 * std::sin(h / 5);
        const double r = twd * std::numbers::pi / 180;
        return wind::wind_fixture::Knots{-tws * std::sin(r), -tws * std::cos(r)};
    };
    return wind::WindSource::run(
        wind::wind_fixture::run_at_points(0, wind::wind_fixture::hours_range(0, 30), wind, grid));
}

// The route search's scene: the packaged IMOCA with every option and stamina, off Brittany,
// Natural Earth's land; here bound for the open water north of Galicia.
struct Scene {
    BoatSetup setup;
    wind::WindSource wind;
    SearchStart start;
    SearchResult found;
};

inline const Scene& scene() {
    static const Scene s = [] {
        auto rules = boat::load_rules(std::filesystem::path(MRV_SOURCE_DIR) / "rules", std::nullopt);
        if (!rules) throw std::runtime_error(rules.error().chain());
        const boat::BoatPtr imoca = boat::boat_by_id(*rules, "imoca");
        if (!imoca) throw std::runtime_error("no boat imoca");
        Scene out{BoatSetup::make(imoca, boat::kAllOptions, {.stamina = true}, true), biscay_wind(), {}, {}};
        SearchStart& start = out.start;
        start.start.time = at(1);
        start.start.lat = 47.5;
        start.start.lon = -6.0;
        start.start.heading = 210;
        const auto w = wind::wind_source_sample(out.wind, start.start.lat, start.start.lon, start.start.time);
        if (!w) throw std::runtime_error("no wind at the start");
        start.start.twa = geometry::wrap180(w->twd - 210);
        start.start.penalty_ratio = 1;
        start.start.stamina = 100;
        start.start.sail = 1;
        start.start.tack = start.start.twa > 0;
        start.land = land::land_test::natural_earth();
        start.destination_lat = 44.2;
        start.destination_lon = -8.5;
        start.destination_radius = 1.0;
        start.time_limit = at(25);
        out.found = route(out.setup, out.wind, start, {}, SearchSettings::defaults());
        return out;
    }();
    return s;
}

}  // namespace mrv::search::biscay
