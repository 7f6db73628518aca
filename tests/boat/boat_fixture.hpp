#pragma once
// Small real rules files for the boat tests: a polar whose speeds can be worked out by hand,
// game rules of both versions, and a temporary rules directory to write them into.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json_reader.hpp"
#include "boat/boat.hpp"
#include "boat/game_rules.hpp"
#include "boat/game_rules_json.hpp"
#include "boat/options.hpp"
#include "boat/polar_file.hpp"
#include "polar_writer.hpp"
#include "support/temp_dir.hpp"

namespace mrv::boat::testing_support {

namespace fs = std::filesystem;

using test_support::TempDir;

// A boat with none of the options.
inline constexpr Options kNone = 0;

inline fs::path write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

// twa 0, 60, 90, 120, 180 and tws 0, 10, 20. At twa 60, tws 10 the jib makes 6 kt and the light
// jib, code 0 and heavy gennaker 1 %, 1.5 % and 3 % more; at twa 90 the four tie at 7 kt; the
// spi's 10 kt at twa 120, tws 20 is the top speed, above the cap of 9 kt.
inline PolarFile small_polar(std::uint32_t polar_id = 4) {
    PolarFile f;
    f.format = "mrv-polar/1";
    f.polar_id = polar_id;
    f.updated = "2024-07-02";
    f.speed_ratio = 1.0;
    f.ice_speed_ratio = 0.3;
    f.max_speed = 9.0;
    f.autosail = {1.014, 1.02};
    f.foils = {1.04, {80, 160}, 10, {16, 35}, 5};
    f.hull_polish = {1.003};
    PolarManeuver m;
    m.standard = PolarCurve{{300, 0.5}, {600, 0.5}};
    m.pro = PolarCurve{{200, 0.7}, {400, 0.7}};
    m.flat = PolarFlat{PolarTimer{300, 0.5}, PolarTimer{75, 0.5}};
    f.penalties = {std::pair{10.0, 30.0}, m, m, m};
    f.twa = {0, 60, 90, 120, 180};
    f.tws = {0, 10, 20};
    const SpeedRows jib = {{0, 0, 0}, {0, 6, 8}, {0, 7, 9}, {0, 6, 8}, {0, 4, 5}};
    auto with_60_10 = [&](double v) {
        SpeedRows t = jib;
        t[1][1] = v;
        return t;
    };
    f.sails.jib = jib;
    f.sails.spi = {{0, 0, 0}, {0, 3, 4}, {0, 6, 8}, {0, 8, 10}, {0, 7, 9}};
    f.sails.staysail = {{0, 0, 0}, {0, 5.4, 7.2}, {0, 6.3, 8.1}, {0, 5.4, 7.2}, {0, 3.6, 4.5}};
    f.sails.light_jib = with_60_10(6.06);
    f.sails.code0 = with_60_10(6.09);
    f.sails.heavy_gnk = with_60_10(6.18);
    f.sails.light_gnk = {{0, 0, 0}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 2, 3}};
    return f;
}

inline nlohmann::ordered_json small_polar_json(std::uint32_t polar_id = 4) {
    return polars::polar_document(small_polar(polar_id));
}

inline std::string json_text(const nlohmann::ordered_json& doc) { return polars::pretty_json(doc); }

inline PolarPayload small_payload() {
    auto p = polar_file_to_payload(small_polar(), "test");
    EXPECT_TRUE(p.has_value());
    return *p;
}

constexpr const char* kGameRulesV2 = R"({
  "version": "vr-v2",
  "stamina": {
    "recovery": {"points": 1, "loWind": 0, "hiWind": 30, "loTime": 5, "hiTime": 15},
    "tiredness": [20, 50],
    "consumption": {"points": {"tack": 10, "gybe": 10, "sail": 20}, "winds": {"0": 1, "30": 2},
                    "boats": {"0": 1, "5": 1.2, "15": 1.5, "50": 2}},
    "impact": {"0": 2, "100": 0.5}
  },
  "curves": {"penalty": {"shape": "smootherstep"}, "recovery": {"shape": "smootherstep"}},
  "boatCoefficientByPolarId": {"values": {"4": 1.2}},
  "options": {"magicFurler": {"sailChangeTime": 0.8, "sailChangeCost": 0.8},
              "vrtexJacket": {"winds": {"0": 1}}, "comfortLounge": {"recoveryTime": 0.8}}
})";

constexpr const char* kGameRulesV1 = R"({
  "version": "vr-v1",
  "penaltyCurve": {"coefficients": [1, 0], "lws": 10, "hws": 30},
  "staminaMultiplier": {"slope": -0.015, "intercept": 2},
  "staminaCosts": {"tack": 10, "gybe": 10, "sailChange": 20},
  "windFactor": {"points": [[0, 1.0], [30, 2.0]]},
  "boatCoefficients": {"default": 1.1, "classes": {"IMOCA 60": 1.3}},
  "recovery": {"minMinutesPerPoint": 5, "maxMinutesPerPoint": 15, "lws": 10, "hws": 30}
})";

inline std::shared_ptr<const GameRules> game_rules_v2() {
    auto rules = game_rules_from_json(json::parse_json(kGameRulesV2).value());
    EXPECT_TRUE(rules.has_value()) << rules.error().chain();
    return std::make_shared<const GameRules>(std::move(*rules));
}

inline BoatEntry boat_entry(std::string id = "imoca", std::uint32_t polar_id = 4) {
    BoatEntry e;
    e.id = std::move(id);
    e.name = "IMOCA 60";
    e.class_name = "IMOCA 60";
    e.hull = "mono";
    e.polar_id = polar_id;
    e.format = "current";
    e.status = "current";
    e.file = "boats/" + e.id + ".json";
    return e;
}

// The small polar built into a boat; panics the test when it does not build.
inline BoatPtr build(const PolarPayload& polar) {
    auto boat = build_boat(boat_entry(), polar, JsonText{}, game_rules_v2());
    EXPECT_TRUE(boat.has_value()) << boat.error().chain();
    return boat.value_or(nullptr);
}

inline BoatPtr small_boat() { return build(small_payload()); }

struct IndexBoat {
    std::string id;
    std::uint32_t polar_id;
    std::string file;
};

inline nlohmann::ordered_json index_entry(const IndexBoat& b) {
    return {{"id", b.id},
            {"name", b.id},
            {"class", "IMOCA 60"},
            {"hull", "mono"},
            {"polarId", b.polar_id},
            {"format", "current"},
            {"status", "current"},
            {"staminaCoefficient", nullptr},
            {"captured", "2024-07-02"},
            {"file", b.file}};
}

inline std::string index_text(const std::vector<IndexBoat>& boats, const std::string& game_rules = "game/vr-v2.json") {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const IndexBoat& b : boats) entries.push_back(index_entry(b));
    nlohmann::ordered_json doc = {{"version", 1}, {"gameRules", game_rules}, {"boats", entries}};
    return doc.dump(2);
}

// A rules directory with both game rules and one small polar per boat, each written to its
// entry's file with the entry's polar id.
inline void write_rules_dir(const fs::path& dir, const std::vector<IndexBoat>& boats) {
    write_file(dir / "boats.json", index_text(boats));
    write_file(dir / "game" / "vr-v2.json", kGameRulesV2);
    write_file(dir / "game" / "vr-v1.json", kGameRulesV1);
    for (const IndexBoat& b : boats) write_file(dir / b.file, json_text(small_polar_json(b.polar_id)));
}

}  // namespace mrv::boat::testing_support
