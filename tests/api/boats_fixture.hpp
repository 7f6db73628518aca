#pragma once
// Rules for the boats answers: the packaged rules directory, and a small one written at test
// time with a boat of each kind the answers treat apart (no cap, flat timers only, no note and
// no capture date, a coefficient from no table).
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "boat/boat_fixture.hpp"
#include "boat/penalty_fixture.hpp"
#include "boat/rules.hpp"
#include "http/api_error.hpp"
#include "polar_writer.hpp"

namespace mrv::api {

inline void PrintTo(const http::ApiError& e, std::ostream* os) { *os << e.status << " " << e.message; }

}  // namespace mrv::api

namespace mrv::api::testing_support {

namespace fs = std::filesystem;
using boat::testing_support::write_file;

inline const boat::Rules& packaged_rules() {
    static const boat::Rules rules = [] {
        auto loaded = boat::load_rules(fs::path(MRV_SOURCE_DIR) / "rules", std::nullopt);
        if (!loaded) ADD_FAILURE() << loaded.error().chain();
        return loaded.value_or(boat::Rules{});
    }();
    return rules;
}

// "capped" (the small polar, polar id 4), "uncapped" (no maxSpeed, polar id 99: no table knows
// it), "legacy" (flat timers only), written under the packaged game rules. Only "capped" has a
// note and a capture date.
inline boat::Rules small_rules(const fs::path& dir) {
    using namespace boat::testing_support;
    boat::PolarFile capped = small_polar(4);
    boat::PolarFile uncapped = small_polar(99);
    uncapped.max_speed.reset();
    boat::PolarFile legacy = maneuver_polar(false);
    legacy.polar_id = 7;
    auto polar_text = [](const boat::PolarFile& f) { return polars::pretty_json(polars::polar_document(f)); };
    write_file(dir / "boats" / "capped.json", polar_text(capped));
    write_file(dir / "boats" / "uncapped.json", polar_text(uncapped));
    write_file(dir / "boats" / "legacy.json", polar_text(legacy));
    const fs::path game = fs::path(MRV_SOURCE_DIR) / "rules" / "game" / "vr-v2.json";
    fs::create_directories(dir / "game");
    fs::copy_file(game, dir / "game" / "vr-v2.json");
    auto entry = [](std::string id, std::uint32_t polar_id, std::string format) {
        return nlohmann::ordered_json{{"id", id},
                                      {"name", "Boat " + id},
                                      {"class", "Test"},
                                      {"hull", "mono"},
                                      {"polarId", polar_id},
                                      {"format", format},
                                      {"status", "current"},
                                      {"file", "boats/" + id + ".json"}};
    };
    auto capped_entry = entry("capped", 4, "current");
    capped_entry["captured"] = "2024-07-02";
    capped_entry["note"] = "a note";
    const nlohmann::ordered_json index = {
        {"version", 1},
        {"gameRules", "game/vr-v2.json"},
        {"boats", {capped_entry, entry("uncapped", 99, "current"), entry("legacy", 7, "legacy")}}};
    write_file(dir / "boats.json", index.dump(2));
    auto loaded = boat::load_rules(dir, std::nullopt);
    if (!loaded) ADD_FAILURE() << loaded.error().chain();
    return loaded.value_or(boat::Rules{});
}

// A rules directory of one boat "one" with the given polar, under the packaged game rules.
inline boat::Rules one_boat_rules(const fs::path& dir, const boat::PolarFile& polar) {
    write_file(dir / "boats" / "one.json", polars::pretty_json(polars::polar_document(polar)));
    fs::create_directories(dir / "game");
    fs::copy_file(fs::path(MRV_SOURCE_DIR) / "rules" / "game" / "vr-v2.json", dir / "game" / "vr-v2.json");
    const nlohmann::ordered_json entry = {{"id", "one"},
                                          {"name", "One"},
                                          {"class", "Test"},
                                          {"hull", "mono"},
                                          {"polarId", polar.polar_id},
                                          {"format", "current"},
                                          {"status", "current"},
                                          {"file", "boats/one.json"}};
    const nlohmann::ordered_json index = {{"version", 1}, {"gameRules", "game/vr-v2.json"}, {"boats", {entry}}};
    write_file(dir / "boats.json", index.dump(2));
    auto loaded = boat::load_rules(dir, std::nullopt);
    if (!loaded) ADD_FAILURE() << loaded.error().chain();
    return loaded.value_or(boat::Rules{});
}

// The refusal of an answer; status 200 and no message for an answer.
inline http::ApiError error_of(const http::ApiResult<std::string>& answer) {
    return answer ? http::ApiError{"", 200} : answer.error();
}

// The answer parsed, keys in their order; a failed test on an error.
inline nlohmann::ordered_json parsed(const http::ApiResult<std::string>& answer) {
    if (!answer) {
        ADD_FAILURE() << answer.error().status << " " << answer.error().message;
        return nullptr;
    }
    return nlohmann::ordered_json::parse(*answer);
}

inline std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

}  // namespace mrv::api::testing_support
