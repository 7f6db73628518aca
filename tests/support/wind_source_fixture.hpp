#pragma once
// Runs made in memory for the wind source tests: a small grid, whole-hour leads, and the wind
// given in knots per lead (and, where it matters, per grid point).
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "wind/run.hpp"

namespace mrv::wind::wind_fixture {

using namespace std::chrono;

inline const wind::UtcTime kDay = sys_days(year(2026) / 9 / 10);
// 10 N to 8 N, 0 to 3 E.
inline const wind::LatLonGrid kGrid{4, 3, 10, 0, 1, 1};

// Seconds since 1970 of a time `hours` after 2026-09-10 00:00 UTC.
inline double at(double hours) { return double(kDay.time_since_epoch().count()) + hours * 3600; }

// u and v in knots (u towards the east, v towards the north).
using Knots = std::pair<double, double>;

inline std::vector<std::uint32_t> hours_range(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t h = first; h <= last; ++h) out.push_back(h);
    return out;
}

inline std::int16_t units(double knots) { return std::int16_t(std::lround(knots * 100)); }

// A run of the cycle `cycle_hour` hours after kDay whose wind at a lead and grid point
// (row, column) is `wind(lead, row, col)`.
inline wind::SharedRun run_at_points(int cycle_hour, std::vector<std::uint32_t> leads,
                                     const std::function<Knots(std::uint32_t, std::uint32_t, std::uint32_t)>& wind,
                                     wind::LatLonGrid grid = kGrid) {
    std::vector<std::int16_t> u, v, msl;
    for (std::uint32_t lead : leads) {
        for (std::uint32_t row = 0; row < grid.nj; ++row) {
            for (std::uint32_t col = 0; col < grid.ni; ++col) {
                const Knots k = wind(lead, row, col);
                u.push_back(units(k.first));
                v.push_back(units(k.second));
                msl.push_back(1325);
            }
        }
    }
    auto run =
        wind::check_leads(kDay + hours(cycle_hour), grid, std::move(leads), std::move(u), std::move(v), std::move(msl));
    if (!run) throw std::runtime_error(run.error().chain());
    return std::make_shared<const wind::Run>(std::move(*run));
}

// A run whose wind is the same at every point of the grid, `wind(lead)` at each lead.
inline wind::SharedRun run_of(int cycle_hour, std::vector<std::uint32_t> leads,
                              const std::function<Knots(std::uint32_t)>& wind, wind::LatLonGrid grid = kGrid) {
    return run_at_points(
        cycle_hour, std::move(leads), [&](std::uint32_t lead, std::uint32_t, std::uint32_t) { return wind(lead); },
        grid);
}

// The same wind at every lead and point.
inline wind::SharedRun steady_run(int cycle_hour, std::vector<std::uint32_t> leads, Knots wind,
                                  wind::LatLonGrid grid = kGrid) {
    return run_of(
        cycle_hour, std::move(leads), [=](std::uint32_t) { return wind; }, grid);
}

}  // namespace mrv::wind::wind_fixture
