/*
 * Checks which source supplies a boat's stamina coefficient. The sources are asked in a fixed
 * order, an override, the weight, the polar id and the class, and the first that knows the boat
 * wins; failing them all, the rules' assumed value is used. Each case builds its rules from a JSON
 * text with small replacement tables, then compares both the number and the name of the source,
 * since two sources can give the same number.
 */
#include "boat/stamina_coefficient.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/json_reader.hpp"
#include "boat/game_rules_json.hpp"
#include "boat_fixture.hpp"

namespace mrv::boat {
namespace {

// Game rules made the way the rules directory makes them, from a file's document.
GameRules rules_from(const char* text, const char* boats_by_weight = R"({"0": 1, "5": 1.2, "15": 1.5, "50": 2})",
                     const char* class_coefficients = R"({"IMOCA 60": 1.2, "Ultim": 1.5})") {
    // The base text supplies the layout and the assumed value; the lookup tables are replaced so
    // that the expected numbers can be read off this file.
    auto doc = json::parse_json(text).value();
    // A "stamina" section marks the layout that looks up by weight and polar id. The other layout
    // has a class table alone.
    if (doc.contains("stamina")) {
        auto& consumption = doc["stamina"]["consumption"];
        // A null pointer removes the weight table altogether, to show the lookup passing on to the
        // polar id.
        if (boats_by_weight == nullptr) {
            consumption.erase("boats");
        } else {
            consumption["boats"] = json::parse_json(boats_by_weight).value();
        }
        doc["boatCoefficientByPolarId"]["values"] = json::parse_json(R"({"4": 1.2, "6": 1.5})").value();
    } else {
        doc["boatCoefficients"]["classes"] = json::parse_json(class_coefficients).value();
    }
    auto rules = game_rules_from_json(doc);
    EXPECT_TRUE(rules.has_value()) << rules.error().chain();
    return std::move(*rules);
}

GameRules v2_like() { return rules_from(testing_support::kGameRulesV2); }
GameRules v1_like() { return rules_from(testing_support::kGameRulesV1); }

// Leaving out the weight or the coefficient makes the lookup skip that source. A coefficient of 0
// is set, not missing.
BoatEntry entry(std::uint32_t polar_id, std::string class_name, std::optional<double> weight = std::nullopt,
                std::optional<double> coefficient = std::nullopt) {
    BoatEntry e;
    e.id = "b";
    e.polar_id = polar_id;
    e.class_name = std::move(class_name);
    e.weight = weight;
    e.stamina_coefficient = coefficient;
    return e;
}

TEST(StaminaCoefficient, TheFirstSourceThatKnowsTheBoat) {
    struct Case {
        const char* name;
        GameRules rules;
        BoatEntry entry;
        double value;
        std::string_view source;
    };
    // The table starts at 1, so a weight of 0.5 lies below the first step and must take that
    // step's 0.7.
    GameRules from_one = rules_from(testing_support::kGameRulesV2, R"({"1": 0.7, "10": 3})");
    GameRules no_weights = rules_from(testing_support::kGameRulesV2, nullptr);
    // A weight takes the highest step it has reached, without interpolation: 4.9 stays on step 0
    // with 1, 5 gives 1.2, and 60 keeps the 2 of step 50. An override is accepted as it stands,
    // even 0 or a negative number.
    const std::vector<Case> cases = {
        {"an override of 0 before the weight", v2_like(), entry(4, "IMOCA 60", 60, 0.0), 0, "override"},
        {"a negative override taken as it is", v1_like(), entry(99, "x", std::nullopt, -2.5), -2.5, "override"},
        {"4.9 t takes the step below 5", v2_like(), entry(4, "IMOCA 60", 4.9), 1, "weight"},
        {"5 t is on the step", v2_like(), entry(4, "IMOCA 60", 5), 1.2, "weight"},
        {"60 t beyond the last step", v2_like(), entry(4, "IMOCA 60", 60), 2, "weight"},
        {"a weight below the first step", from_one, entry(4, "IMOCA 60", 0.5), 0.7, "weight"},
        {"no weight: the polar id", v2_like(), entry(6, "IMOCA 60"), 1.5, "polarId"},
        {"an unknown polar id", v2_like(), entry(99, "IMOCA 60"), 1, "assumed"},
        {"vr-v2 without boat weights: the polar id", no_weights, entry(4, "IMOCA 60", 12), 1.2, "polarId"},
        {"a weight without a weight table goes on to the class", v1_like(), entry(4, "Ultim", 12), 1.5, "class"},
        {"a weight without a weight table and an unknown class", v1_like(), entry(4, "Tara", 12), 1.1, "assumed"},
        {"classes compare byte for byte", v1_like(), entry(4, "imoca 60"), 1.1, "assumed"},
        {"classes are not trimmed", v1_like(), entry(4, "Ultim "), 1.1, "assumed"},
    };
    for (const Case& c : cases) {
        const StaminaCoefficient s = stamina_coefficient(c.rules, c.entry);
        EXPECT_EQ(s.value, c.value) << c.name;
        EXPECT_EQ(s.source, c.source) << c.name;
    }
}

TEST(StaminaCoefficient, PolarIdComesBeforeClass) {
    // Neither version has both tables: a rules record that did would still ask the polar id first.
    GameRules both = v2_like();
    both.boat_by_class = v1_like().boat_by_class;
    const StaminaCoefficient s = stamina_coefficient(both, entry(4, "IMOCA 60"));
    // Both tables hold 1.2 for this boat, so the source on the next line is what proves the order.
    EXPECT_EQ(s.value, 1.2);
    EXPECT_EQ(s.source, "polarId");
    // Polar id 5 is in neither 4 nor 6, the ids of the test table, so the lookup moves on to the
    // class.
    EXPECT_EQ(stamina_coefficient(both, entry(5, "IMOCA 60")).source, "class");
}

}  // namespace
}  // namespace mrv::boat
