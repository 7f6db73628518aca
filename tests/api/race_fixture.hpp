#pragma once
// Race lists for the races tests: legs written as the game's list gives them.
#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "base/time_forms.hpp"

namespace mrv::api::test {

inline std::int64_t millis_of(Instant t) {
    return std::chrono::floor<std::chrono::milliseconds>(t).time_since_epoch().count();
}

// A leg starting at `start` at 45N 30W with one gate of group 1, finishing at 45N 20W, boats of
// polar id 4 (the packaged IMOCA).
inline nlohmann::json simple_leg(Instant start) {
    return nlohmann::json{
        {"start", {{"lat", 45.0}, {"lon", -30.0}, {"date", millis_of(start)}}},
        {"end", {{"lat", 45.0}, {"lon", -20.0}}},
        {"checkpoints",
         nlohmann::json::array(
             {{{"group", 1}, {"start", {{"lat", 44.0}, {"lon", -25.0}}}, {"end", {{"lat", 46.0}, {"lon", -25.0}}}}})},
        {"boat", {{"polar_id", 4}}},
    };
}

// A list entry holding the leg as text.
inline nlohmann::json list_entry(std::string rid, const nlohmann::json& leg) {
    return nlohmann::json{{"rid", std::move(rid)}, {"name", "Race"}, {"data", leg.dump()}};
}

}  // namespace mrv::api::test
