#pragma once
// Boats for the speed table tests, each with its caches empty: a packaged boat from the rules
// directory that ships with the program, and the small hand-made polar of boat_fixture.hpp
// (top speed 9 kt, tws axis ending at 20 kt).
#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "boat/rules.hpp"
#include "boat_fixture.hpp"

namespace mrv::boat::testing_support {

// A new load of the packaged rules, so the boat's caches start empty.
inline BoatPtr fresh_packaged_boat(const std::string& id) {
    auto rules = load_rules(std::filesystem::path(MRV_SOURCE_DIR) / "rules", std::nullopt);
    EXPECT_TRUE(rules.has_value()) << rules.error().chain();
    if (!rules) return nullptr;
    BoatPtr boat = boat_by_id(*rules, id);
    EXPECT_NE(boat, nullptr) << id;
    return boat;
}

inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

}  // namespace mrv::boat::testing_support
