#pragma once
// The written forms of numbers and texts that messages and answers share. Every number is
// written with the fewest digits that read back to the same value.
#include <span>
#include <string>
#include <string_view>

namespace mrv {

// Plain decimal, never an exponent, a whole value without a point: "91", "12.5", "-0.25",
// "100000000000000000000". Not finite: "NaN", "inf", "-inf".
std::string plain_number(double value);

// The same for a 32-bit value: the fewest digits that read back to the same float.
std::string plain_number_f32(float value);

// Plain decimal with at least one digit after the point: "0.0", "30.0", "0.1".
// Not finite: "NaN", "inf", "-inf".
std::string point_number(double value);

// A JSON number: a whole value keeps ".0" ("12.0"); very large or very small values take an
// exponent ("1e16", "1.5e-7"). Not finite: "null".
std::string json_number(double value);

// A list of numbers in point form: "[0.0, 30.0, 30.0]".
std::string number_list(std::span<const double> values);

// A quoted literal: the text in double quotes, as messages show what they refuse: a double quote and a backslash
// preceded by a backslash, tab, carriage return, line feed and NUL as \t, \r, \n, \0, other unprintable
// characters (combining marks included) as \u{hex}; bytes that are not UTF-8 as \x followed by two hex digits.
std::string quoted_literal(std::string_view text);

}  // namespace mrv
