/*
 * Builds piecewise-linear tables from number-keyed objects and evaluates them. A key's text is
 * trimmed and parsed, the pairs are sorted and verified by point_table, and value_at then relies
 * on what was verified there. Polar id maps share only the trimming and the error wrapping, since
 * their keys are whole numbers and their order carries no meaning. Parsing is strict about the
 * form of a number but turns magnitudes a double cannot hold into infinity or zero.
 */
#include "boat/point_table.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

#include "base/ascii_case.hpp"
#include "base/text_forms.hpp"
#include "base/unicode_trim.hpp"

namespace mrv::boat {
namespace {

std::string point_list(const std::vector<TablePoint>& points) {
    std::string out = "[";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("({}, {})", mrv::point_number(points[i].first), mrv::point_number(points[i].second));
    }
    out += ']';
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: optional sign, digits with an optional fraction, optional exponent, or
// the words inf, infinity and nan in any case. Out-of-range values become ±inf or ±0.
Result<double> parse_decimal(std::string_view text) {
    if (text.empty()) return fail("cannot parse float from empty string");
    std::string_view body = text;
    bool negative = false;
    // The sign is taken off here because from_chars does not accept a leading "+". It is applied
    // again at each return, so "-0" yields negative zero. A second sign, as in "+-5", fails the
    // digit test below.
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    if (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity")) {
        return sign * std::numeric_limits<double>::infinity();
    }
    if (ascii_iequals(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // Check the form first: from_chars alone would also take "nan(...)" and hexadecimal.
    std::size_t i = 0, int_digits = 0, frac_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++int_digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && is_digit(body[i])) ++i, ++frac_digits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (int_digits + frac_digits == 0) return fail("invalid float literal");
    // Marks where the exponent letter stands, or the end of the text. The out-of-range branch uses
    // it to split the digits from the exponent.
    const std::size_t mantissa_end = i;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        const std::size_t exp_start = i;
        while (i < body.size() && is_digit(body[i])) ++i;
        // Refuses an exponent without digits, such as "1e" or "1e+".
        if (i == exp_start) return fail("invalid float literal");
    }
    if (i != body.size()) return fail("invalid float literal");

    double value = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // from_chars leaves value untouched on a range error and does not say which end was passed, so
    // the direction is worked out from the text.
    if (r.ec == std::errc::result_out_of_range) {
        // Out of range: beyond the largest finite value or below the smallest. The decimal
        // magnitude of the first non-zero digit tells which.
        long magnitude = 0;
        bool found = false;
        // The place is the power of ten of the digit being looked at, starting at the leftmost. In
        // "12e400" the 1 stands at place 1; in "0.001e-400" the 1 stands at place -3.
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
        // The exponent is capped at each step, so a very long run of digits stops growing. Only
        // the sign of its sum with the magnitude is used.
        long exponent = 0;
        if (mantissa_end < body.size()) {
            std::size_t k = mantissa_end + 1;
            bool exp_negative = false;
            if (body[k] == '+' || body[k] == '-') exp_negative = body[k++] == '-';
            for (; k < body.size(); ++k) exponent = std::min(exponent * 10 + (body[k] - '0'), 1L << 40);
            if (exp_negative) exponent = -exponent;
        }
        // Values near 1 do not cause a range error, so the sign of the sum is enough: 1 + 400
        // gives infinity, -3 - 400 gives zero. A text with no non-zero digit gives zero whatever
        // its exponent.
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
    // All characters are tested before any is added up, so a long text with a stray letter is
    // reported as an invalid digit and not as too large.
    for (char c : digits) {
        if (!is_digit(c)) return fail("invalid digit found in string");
    }
    for (char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit keeps the 64-bit sum from overflowing however long the text is.
        // 4294967295 is accepted, 4294967296 is not.
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return fail("number too large to fit in target type");
        }
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

Result<PointTable> point_table(std::vector<TablePoint> points) {
    if (points.empty()) return fail("a table needs at least one point");
    // Must come before the sort, since a NaN abscissa would break the ordering the comparison
    // promises. It is also what refuses the keys "inf" and "nan", which parse_decimal accepts.
    for (const auto& [x, y] : points) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            return fail("a table point is not a finite number: {}", point_list(points));
        }
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const TablePoint& a, const TablePoint& b) { return a.first < b.first; });
    // Equal abscissas are neighbours after the sort. They can arise from different keys, such as
    // "1" and "1.0".
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (!(points[i].first > points[i - 1].first)) {
            return fail("two points of a table share an abscissa: {}", point_list(points));
        }
    }
    return PointTable(std::move(points));
}

// Key-text order is not numeric order: "10" comes before "5". Sorting and the test for repeated
// values are left to point_table.
Result<std::vector<TablePoint>> table_keys(const NumberKeyedObject& object) {
    std::vector<TablePoint> points;
    points.reserve(object.size());
    for (const auto& [key, value] : object) {
        auto x = parse_decimal(trim_unicode(key));
        if (!x) return std::unexpected(Error("table key " + quoted_literal(key) + " is not a number", x.error()));
        points.emplace_back(*x, value);
    }
    return points;
}

Result<PolarIdCoefficients> table_keys_polar_id(const NumberKeyedObject& object) {
    // Entries come in key-text order; a later key naming the same id replaces the earlier,
    // which is what a stable sort by id followed by collecting gives.
    PolarIdCoefficients out;
    // The keys "+7" and "7" both name id 7; "+" sorts before the digits, so the value under "7" is
    // kept.
    for (const auto& [key, value] : object) {
        auto id = parse_polar_id(trim_unicode(key));
        if (!id) {
            return std::unexpected(
                Error("boatCoefficientByPolarId key " + quoted_literal(key) + " is not a polar id", id.error()));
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

// Relies on the table having a point and strictly increasing abscissas, which keeps front() valid
// and the divisor above zero. For the points (0, 2) and (10, 4), x = 4 gives 2 + 4 * 2 / 10 = 2.8.
// A NaN x fails each comparison and gets the last value.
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
