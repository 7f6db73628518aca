#include "boat/point_table.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace mrv::boat {
namespace {

// Unicode White_Space, decoded from UTF-8 at either end of a text.
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The code point starting at s[i] and its length, or length 0 when the bytes are no UTF-8.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return {0, 0};
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (t & 0x3F);
    }
    return {c, n};
}

std::string_view trim_unicode(std::string_view s) {
    while (!s.empty()) {
        auto [c, n] = decode_at(s, 0);
        if (n == 0 || !is_unicode_space(c)) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        std::size_t start = s.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        auto [c, n] = decode_at(s, start);
        if (n == 0 || start + n != s.size() || !is_unicode_space(c)) break;
        s.remove_suffix(n);
    }
    return s;
}

// A key as written, in double quotes, with quotes, backslashes and control characters escaped.
std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        const auto u = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    out += fmt::format("\\u{{{:x}}}", u);
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

// A number with at least one decimal: 0.0, 1.5, 1.0e20, inf, NaN.
std::string point_number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    const double a = std::fabs(v);
    if (a != 0 && (a < 1e-4 || a >= 1e16)) {
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        std::string s(buf, r.ptr);
        auto e = s.find('e');
        std::string mantissa = s.substr(0, e);
        if (mantissa.find('.') == std::string::npos) mantissa += ".0";
        int exponent = std::stoi(s.substr(e + 1));
        return fmt::format("{}e{}", mantissa, exponent);
    }
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

std::string point_list(const std::vector<TablePoint>& points) {
    std::string out = "[";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("({}, {})", point_number(points[i].first), point_number(points[i].second));
    }
    out += ']';
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// A decimal number: optional sign, digits with an optional fraction, optional exponent, or
// the words inf, infinity and nan in any case. Out-of-range values become ±inf or ±0.
Result<double> parse_decimal(std::string_view text) {
    if (text.empty()) return fail("cannot parse float from empty string");
    std::string_view body = text;
    bool negative = false;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity")) {
        return sign * std::numeric_limits<double>::infinity();
    }
    if (equals_ignoring_ascii_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // Check the form first: from_chars alone would also take "nan(...)" and hexadecimal.
    std::size_t i = 0, int_digits = 0, frac_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++int_digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && is_digit(body[i])) ++i, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return fail("invalid float literal");
    const std::size_t mantissa_end = i;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        const std::size_t exp_start = i;
        while (i < body.size() && is_digit(body[i])) ++i;
        if (i == exp_start) return fail("invalid float literal");
    }
    if (i != body.size()) return fail("invalid float literal");

    double value = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Out of range: beyond the largest finite value or below the smallest. The decimal
        // magnitude of the first non-zero digit tells which.
        long magnitude = 0;
        bool found = false;
        long place = static_cast<long>(int_digits) - 1;
        for (std::size_t k = 0; k < mantissa_end; ++k) {
            if (body[k] == '.') continue;
            if (body[k] != '0') {
                magnitude = place;
                found = true;
                break;
            }
            --place;
        }
        long exponent = 0;
        if (mantissa_end < body.size()) {
            std::size_t k = mantissa_end + 1;
            bool exp_negative = false;
            if (body[k] == '+' || body[k] == '-') exp_negative = body[k++] == '-';
            for (; k < body.size(); ++k) exponent = std::min(exponent * 10 + (body[k] - '0'), 1L << 40);
            if (exp_negative) exponent = -exponent;
        }
        const bool overflow = found && magnitude + exponent >= 0;
        return sign * (overflow ? std::numeric_limits<double>::infinity() : 0.0);
    }
    if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return fail("invalid float literal");
    return sign * value;
}

// An unsigned 32-bit decimal: an optional "+", then digits only.
Result<std::uint32_t> parse_polar_id(std::string_view text) {
    if (text.empty()) return fail("cannot parse integer from empty string");
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return fail("invalid digit found in string");
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return fail("invalid digit found in string");
    }
    for (char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return fail("number too large to fit in target type");
        }
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

Result<PointTable> point_table(std::vector<TablePoint> points) {
    if (points.empty()) return fail("a table needs at least one point");
    for (const auto& [x, y] : points) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            return fail("a table point is not a finite number: {}", point_list(points));
        }
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const TablePoint& a, const TablePoint& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (!(points[i].first > points[i - 1].first)) {
            return fail("two points of a table share an abscissa: {}", point_list(points));
        }
    }
    return PointTable(std::move(points));
}

Result<std::vector<TablePoint>> table_keys(const NumberKeyedObject& object) {
    std::vector<TablePoint> points;
    points.reserve(object.size());
    for (const auto& [key, value] : object) {
        auto x = parse_decimal(trim_unicode(key));
        if (!x) return std::unexpected(Error("table key " + quoted(key) + " is not a number", x.error()));
        points.emplace_back(*x, value);
    }
    return points;
}

Result<PolarIdCoefficients> table_keys_polar_id(const NumberKeyedObject& object) {
    // Entries come in key-text order; a later key naming the same id replaces the earlier,
    // which is what a stable sort by id followed by collecting gives.
    PolarIdCoefficients out;
    for (const auto& [key, value] : object) {
        auto id = parse_polar_id(trim_unicode(key));
        if (!id) {
            return std::unexpected(
                Error("boatCoefficientByPolarId key " + quoted(key) + " is not a polar id", id.error()));
        }
        out[*id] = value;
    }
    return out;
}

Result<PointTable> point_table_from_object(const NumberKeyedObject& object) {
    auto points = table_keys(object);
    if (!points) return std::unexpected(std::move(points.error()));
    return point_table(std::move(*points));
}

double value_at(const PointTable& table, double x) {
    const auto p = table.points();
    if (x <= p.front().first) return p.front().second;
    for (std::size_t i = 1; i < p.size(); ++i) {
        if (x <= p[i].first) {
            return p[i - 1].second +
                   (x - p[i - 1].first) * (p[i].second - p[i - 1].second) / (p[i].first - p[i - 1].first);
        }
    }
    return p.back().second;
}

}  // namespace mrv::boat
