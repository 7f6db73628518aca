#pragma once
// Boats for the penalty and stamina tests: polar files written at test time with chosen
// maneuver timers, read back and built under the packaged game rules.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "boat/boat.hpp"
#include "boat/game_rules.hpp"
#include "boat/polar_file.hpp"
#include "boat_fixture.hpp"
#include "polar_writer.hpp"

namespace mrv::boat::testing_support {

inline std::shared_ptr<const GameRules> packaged_game_rules(const std::string& version) {
    const auto path = std::filesystem::path(MRV_SOURCE_DIR) / "rules" / "game" / (version + ".json");
    auto rules = read_game_rules(path);
    EXPECT_TRUE(rules.has_value()) << rules.error().chain();
    return std::make_shared<const GameRules>(std::move(*rules));
}

inline PolarCurve curve(double low_seconds, double high_seconds, double speed) {
    // The high-wind ratio differs on purpose: only the low-wind one may be used.
    return PolarCurve{{low_seconds, speed}, {high_seconds, speed + 0.05}};
}

// Tack and gybe 300 s to 660 s at 0.5, pro 300 s to 660 s at 0.7; sail change 420 s to 600 s
// at 0.4, pro 300 s to 480 s at 0.6; flat timers 240 s at 0.45, pro 150 s at 0.65. Without a
// wind range the polar is of the legacy kind, whatever its curves.
inline PolarFile maneuver_polar(bool with_wind_range) {
    PolarFile f = small_polar(4);
    PolarManeuver turn;
    turn.standard = curve(300, 660, 0.5);
    turn.pro = curve(300, 660, 0.7);
    turn.flat = PolarFlat{PolarTimer{240, 0.45}, PolarTimer{150, 0.65}};
    PolarManeuver change;
    change.standard = curve(420, 600, 0.4);
    change.pro = curve(300, 480, 0.6);
    change.flat = turn.flat;
    std::optional<std::pair<double, double>> range;
    if (with_wind_range) range = std::pair{10.0, 30.0};
    f.penalties = {range, turn, turn, change};
    return f;
}

// Written as a polar file, read back and built; polar id 4 takes the coefficient 1.2 under
// the packaged rules of either version.
inline BoatPtr boat_from_file(const PolarFile& polar, std::shared_ptr<const GameRules> rules) {
    TempDir dir;
    const auto path = dir.path() / "boat.json";
    write_file(path, polars::pretty_json(polars::polar_document(polar)));
    auto read = read_polar_file(path, "imoca");
    EXPECT_TRUE(read.has_value()) << read.error().chain();
    if (!read) return nullptr;
    auto boat = build_boat(boat_entry(), read->payload, std::move(read->text), std::move(rules));
    EXPECT_TRUE(boat.has_value()) << boat.error().chain();
    return boat.value_or(nullptr);
}

}  // namespace mrv::boat::testing_support
