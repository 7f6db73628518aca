/*
 * Turns numbers and strings into text for messages and JSON. Finite numbers are first reduced to
 * their shortest digits and a decimal exponent, which the public functions then lay out with or
 * without a point or an exponent; NaN and infinities are dealt with before that step. Strings are
 * quoted by decoding them character by character and escaping what would not show.
 */
#include "base/text_forms.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "base/grapheme_extend.hpp"
#include "base/utf8.hpp"

namespace mrv {
namespace {

// The shortest digits that read back to the value, and the power of ten of the first digit:
// 1234.5 gives "12345" and 3.
struct Digits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Takes finite values only, since the parsing below relies on an "e" in the output. Zero gives "0"
// with exponent 0, and -0.0 keeps its sign.
template <class F>
Digits shortest_digits(F value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    Digits d;
    if (!s.empty() && s.front() == '-') {
        d.negative = true;
        s.remove_prefix(1);
    }
    const std::size_t e = s.find('e');
    for (char c : s.substr(0, e)) {
        if (c != '.') d.digits += c;
    }
    // from_chars refuses a leading plus, so it is stepped over; a minus is left for it to read.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), d.exponent);
    return d;
}

// Positional notation of the digits; `point` adds ".0" to a whole value.
std::string positional(const Digits& d, bool point) {
    std::string out = d.negative ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    const int whole = d.exponent + 1;  // digits before the point
    // 0.00123 has digits "123" and exponent -3, so whole is -2 and two zeros go between "0." and
    // the digits.
    if (whole <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-whole), '0');
        out += d.digits;
    } else if (n <= whole) {
        out += d.digits;
        // 1200 has digits "12" and whole 4, so two zeros are added.
        out.append(static_cast<std::size_t>(whole - n), '0');
        if (point) out += ".0";
    } else {
        out += std::string_view(d.digits).substr(0, static_cast<std::size_t>(whole));
        out += '.';
        out += std::string_view(d.digits).substr(static_cast<std::size_t>(whole));
    }
    return out;
}

template <class F>
std::string non_finite(F value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "inf" : "-inf";
}

// Works by exclusion: a code point in none of these ranges counts as printable, even an unassigned
// one.
bool printable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    // A combining mark alone would join the quote or the letter before it.
    if (is_grapheme_extend(c)) return false;
    // Separators other than the blank, format characters, private use and non-characters.
    if (c == 0xA0 || c == 0xAD || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
        (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB)) {
        return false;
    }
    if ((c >= 0x0600 && c <= 0x0605) || c == 0x061C || c == 0x06DD || c == 0x070F || c == 0x180E) return false;
    // The mask catches the last two code points of every plane, such as 0x1FFFE and 0x1FFFF.
    if ((c >= 0xE000 && c <= 0xF8FF) || (c & 0xFFFE) == 0xFFFE || c >= 0xF0000) return false;
    if (c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F)) return false;
    return true;
}

}  // namespace

std::string plain_number(double value) {
    if (!std::isfinite(value)) return non_finite(value);
    return positional(shortest_digits(value), false);
}

// Digits are found for the float itself: 0.1f gives "0.1", where widening to double first would
// give "0.10000000149011612".
std::string plain_number_f32(float value) {
    if (!std::isfinite(value)) return non_finite(value);
    return positional(shortest_digits(value), false);
}

std::string point_number(double value) {
    if (!std::isfinite(value)) return non_finite(value);
    return positional(shortest_digits(value), true);
}

std::string json_number(double value) {
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(value)) return "null";
    const Digits d = shortest_digits(value);
    const int whole = d.exponent + 1;
    // Exponents from -5 to 15 are written out: 0.00001 stays "0.00001" and 1e15 becomes
    // "1000000000000000.0", while 1e-6 and 1e16 take the exponent form below.
    if (whole > -5 && whole <= 16) return positional(d, true);
    std::string out = d.negative ? "-" : "";
    out += d.digits[0];
    if (d.digits.size() > 1) {
        out += '.';
        out += std::string_view(d.digits).substr(1);
    }
    out += 'e';
    // Neither padded nor given a plus sign: "1e16", "1.5e-7".
    out += std::to_string(d.exponent);
    return out;
}

std::string number_list(std::span<const double> values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        // Whole values keep their point, so 1 and 2.5 give "[1.0, 2.5]"; an empty span gives "[]".
        out += point_number(values[i]);
    }
    out += ']';
    return out;
}

std::string quoted_literal(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const DecodedChar d = decode_utf8_at(text, i);
        // A byte that does not decode is escaped alone and passed over by one, so decoding resumes
        // at the next byte and the loop still advances.
        if (d.length == 0) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        const char32_t c = d.code_point;
        // The quote and the backslash count as printable, so they must be escaped before the
        // default case is reached.
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\0': out += "\\0"; break;
            default:
                if (printable(c)) {
                    out += text.substr(i, d.length);
                } else {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
                }
        }
        i += d.length;
    }
    out += '"';
    return out;
}

}  // namespace mrv
