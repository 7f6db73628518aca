#pragma once
// How the boats answers write their numbers: a boat's own 32-bit constants as the double of
// their shortest decimal text (0.1, not 0.10000000149011612), computed values kept to three or
// to one decimal.
#include <optional>
#include <span>
#include <vector>

namespace mrv::api {

// The double read from the shortest text of the float; not finite stays not finite.
double f32_json_number(float value);
std::optional<double> f32_json_number(std::optional<float> value);
std::vector<double> f32_json_number(std::span<const float> values);

// The value widened, kept to three decimals (halves away from zero).
double r3(float value);
// The same to one decimal.
double r1(float value);

}  // namespace mrv::api
