#pragma once
// What the route tests' boats built in memory share: game rules read from JSON text, polar rows
// whose speed holds at every wind, a payload's frame, and the boat entry around a payload.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/json_reader.hpp"
#include "boat/boat.hpp"
#include "boat/game_rules.hpp"
#include "boat/game_rules_json.hpp"
#include "boat/payload.hpp"

namespace mrv::route::test_boat {

inline std::shared_ptr<const boat::GameRules> game_rules_from(const char* json) {
    auto doc = json::parse_json(json);
    EXPECT_TRUE(doc.has_value());
    auto rules = boat::game_rules_from_json(std::move(*doc));
    EXPECT_TRUE(rules.has_value()) << rules.error().chain();
    return std::make_shared<const boat::GameRules>(std::move(*rules));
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

}  // namespace mrv::route::test_boat
