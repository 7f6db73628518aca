#pragma once
// A small boat for the sailing tests, built in memory: speeds that can be read off by hand,
// maneuver timers with round numbers, and game rules whose stamina figures are whole at the
// test winds. Its dense tables are built once per test program and shared.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boat/boat.hpp"
#include "boat/game_rules.hpp"
#include "boat/payload.hpp"
#include "boat/sail.hpp"
#include "search/boat_setup.hpp"
#include "support/test_boat.hpp"

namespace mrv::search::boat_fixture {

using test_boat::game_rules;

// Rows of twa 0, 20, 60, 90, 120, 150, 180. Jib 10 kt from 20 degrees on; Spi 12 kt from 120
// to 150; Code0 10.1 kt at 60 (within the autosail tolerance of 1.014 over the Jib); the heavy
// and light sails slower than the Jib.
inline boat::PolarPayload payload() {
    boat::PolarPayload p = test_boat::payload_frame(4, "test boat", {0, 20, 60, 90, 120, 150, 180});
    const std::vector<std::vector<double>> speeds[] = {
        test_boat::steady_rows({0, 10, 10, 10, 10, 10, 10}),  // Jib
        test_boat::steady_rows({0, 2, 8, 9, 12, 12, 11}),  // Spi
        test_boat::steady_rows({0, 9, 9, 9, 9, 9, 9}),  // Staysail
        test_boat::steady_rows({0, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5}),  // LightJib
        test_boat::steady_rows({0, 5, 10.1, 9, 8, 7, 6}),  // Code0
        test_boat::steady_rows({0, 1, 6, 8, 11, 11, 10}),  // HeavyGnk
        test_boat::steady_rows({0, 1, 5, 7, 9, 9, 9}),  // LightGnk
    };
    for (std::uint8_t id = 1; id <= 7; ++id)
        p.sails.push_back({id, std::string(boat::SAIL_VARIANTS[id - 1]), speeds[id - 1]});
    boat::WinchManeuver turn;
    turn.standard = boat::WinchCurve{{0.5, 300}, {0.5, 600}};
    turn.pro = boat::WinchCurve{{0.7, 200}, {0.7, 400}};
    turn.std_timer_sec = 240;
    turn.std_ratio = 0.45;
    turn.pro_timer_sec = 150;
    turn.pro_ratio = 0.65;
    boat::WinchManeuver change = turn;
    change.standard = boat::WinchCurve{{0.4, 420}, {0.4, 600}};
    change.pro = boat::WinchCurve{{0.6, 300}, {0.6, 480}};
    p.winch = {10.0, 30.0, turn, turn, change};
    return p;
}

inline boat::BoatPtr make_boat() { return test_boat::build("test", "Test 60", payload(), game_rules()); }

// One boat for the whole program, so that its table caches build each table once.
inline const boat::BoatPtr& shared_boat() {
    static const boat::BoatPtr b = make_boat();
    return b;
}

inline BoatSetup setup(boat::Options options, std::uint32_t flags, bool tables) {
    return BoatSetup::make(shared_boat(), options, BoatFlags::from_request(flags), tables);
}

}  // namespace mrv::search::boat_fixture
