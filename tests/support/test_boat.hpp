#pragma once
// What the route tests' boats built in memory share: the game rules of tests/support/game_rules.json,
// polar rows whose speed holds at every wind, a payload's frame, and the boat entry around a payload.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "boat/boat.hpp"
#include "boat/game_rules.hpp"
#include "boat/payload.hpp"

namespace mrv::search::test_boat {

// Impact 1 at full stamina and 1.5 at half; wind factor 1.5 at 10 kt; recovery 5 minutes a
// point at 10 kt and below; boat coefficient 1.2 for polar 4 and 1 for polar 7; the jacket's
// factor is 1, the lounge's 0.8, the furler's 0.8 on a sail change's time and cost. Read once.
inline std::shared_ptr<const boat::GameRules> game_rules() {
    static const std::shared_ptr<const boat::GameRules> rules = [] {
        auto read = boat::read_game_rules(MRV_SOURCE_DIR "/tests/support/game_rules.json");
        EXPECT_TRUE(read.has_value()) << read.error().chain();
        return read ? std::make_shared<const boat::GameRules>(std::move(*read)) : nullptr;
    }();
    return rules;
}

// Rows for the tws axis 0, 10, 20, 40: a row's speed at a twa holds at every wind above 0.
inline std::vector<std::vector<double>> steady_rows(const std::vector<double>& by_twa) {
    std::vector<std::vector<double>> out;
    for (double v : by_twa) out.push_back({0, v, v, v});
    return out;
}

// A payload on the given twa axis and the tws axis 0, 10, 20, 40, with the tolerances and
// foil every test boat has; its sails and winches are the caller's.
inline boat::PolarPayload payload_frame(std::uint32_t polar_id, std::string label, std::vector<double> twa) {
    boat::PolarPayload p;
    p.polar_id = polar_id;
    p.label = std::move(label);
    p.auto_sail_change_tolerance = 1.014;
    p.bad_sail_tolerance = 1.02;
    p.foil = {1, 80, 160, 10, 16, 35, 5};
    p.twa = std::move(twa);
    p.tws = {0, 10, 20, 40};
    return p;
}

// A current monohull called `name` (its class too) around the payload.
inline boat::BoatPtr build(std::string id, std::string name, const boat::PolarPayload& p,
                           std::shared_ptr<const boat::GameRules> rules) {
    boat::BoatEntry e;
    e.id = std::move(id);
    e.name = name;
    e.class_name = std::move(name);
    e.hull = "mono";
    e.polar_id = p.polar_id;
    e.format = "current";
    e.status = "current";
    auto b = boat::build_boat(std::move(e), p, boat::JsonText{}, std::move(rules));
    EXPECT_TRUE(b.has_value()) << b.error().chain();
    return b.value_or(nullptr);
}

}  // namespace mrv::search::test_boat
