/*
 * Turns the raw texts of a boats request into checked values, or into an error with its HTTP
 * status: 404 for an unknown boat, 400 for a bad parameter. An endpoint first splits the query
 * with read_boat_query, then hands each text to its parser. The wind speed and stamina parsers
 * build on parse_number_param and add their own default and range. parse_sail_param needs the
 * options already parsed, because they decide which sails may be chosen.
 */
#include "api/boats/boat_params.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/ascii_case.hpp"
#include "base/text_forms.hpp"
#include "base/unicode_trim.hpp"
#include "http/request_reading.hpp"

namespace mrv::api {
namespace {

// Unlike std::isdigit, this is defined for negative char values, which bytes outside ASCII can
// have.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A sign, digits with an optional fraction (a point with digits on at least one side) and an
// optional exponent; nothing else.
bool is_decimal(std::string_view s) {
    // i only moves forward, and each part consumes what it recognises. "-1.5e3", ".5" and "5."
    // pass; "." has no digits, "1e" has no exponent digits, and "1.5kn" stops before the end.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    // Digits on both sides of the point share one count, so either side may be empty but not both.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return i == s.size();
}

// The words that read as a number but never as a finite one.
bool is_non_finite_word(std::string_view s) {
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    const std::string w = ascii_lower(s);
    return w == "inf" || w == "infinity" || w == "nan";
}

// The nearest float; a magnitude beyond the float range is infinite, one below it is 0.
float read_float(std::string_view s) {
    // std::from_chars does not accept a leading plus sign. The text must not be empty here, which
    // is_decimal has already made certain.
    if (s.front() == '+') s.remove_prefix(1);
    float out = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    if (r.ec == std::errc{}) return out;
    // Out of range one way or the other: the C reader tells which, rounding the same way.
    const std::string text(s);
    // On a range error from_chars leaves out at 0, which cannot tell too large from too small.
    // strtof gives infinity for 1e99 and 0 for 1e-99; it needs a terminated string, hence the
    // copy.
    return std::strtof(text.c_str(), nullptr);
}

}  // namespace

http::ApiResult<BoatQuery> read_boat_query(std::string_view query, const json::Record<BoatQuery>& record) {
    auto read = http::read_query_text(query, record);
    if (!read) return std::unexpected(http::bad_request(http::query_refusal(read.error()).text));
    return std::move(*read);
}

http::ApiResult<boat::BoatPtr> boat_for_id(const boat::Rules& rules, std::string_view id) {
    boat::BoatPtr found = boat::boat_by_id(rules, id);
    if (!found) {
        return std::unexpected(
            http::not_found("no boat " + quoted_literal(id) + " in the rules (GET /api/boats lists them)"));
    }
    return found;
}

http::ApiResult<std::optional<float>> parse_number_param(std::string_view name, std::optional<std::string_view> text) {
    // Absent and blank texts are successes holding no value, so each caller chooses between a
    // default and a refusal.
    if (!text) return std::optional<float>{};
    const std::string_view trimmed = trim_unicode(*text);
    if (trimmed.empty()) return std::optional<float>{};
    auto refuse = [&] {
        return std::unexpected(
            http::bad_request("bad " + std::string(name) + " " + quoted_literal(trimmed) + ": a number"));
    };
    // The syntax is checked before the conversion, so read_float only meets well-formed numbers
    // and its one remaining failure is range.
    if (is_non_finite_word(trimmed) || !is_decimal(trimmed)) return refuse();
    const float value = read_float(trimmed);
    // Catches well-formed numbers too large for a float, such as 1e39.
    if (!std::isfinite(value)) return refuse();
    return std::optional<float>{value};
}

http::ApiResult<float> parse_tws_param(std::optional<std::string_view> text) {
    auto value = parse_number_param("tws", text);
    // The result has two layers: the outer one holds the refusal, the inner one tells whether a
    // number was given. Both must be checked before the double dereference below.
    if (!value) return std::unexpected(std::move(value.error()));
    if (!*value) return std::unexpected(http::bad_request("tws is required (true wind speed, knots)"));
    if (**value < 0.0f) {
        return std::unexpected(http::bad_request("bad tws " + plain_number_f32(**value) + ": knots, 0 or more"));
    }
    return **value;
}

http::ApiResult<float> parse_stamina_param(std::optional<std::string_view> text) {
    auto value = parse_number_param("stamina", text);
    if (!value) return std::unexpected(std::move(value.error()));
    const float stamina = value->value_or(100.0f);
    // Written as a negated range so that a NaN would be refused too, since its comparisons are
    // false.
    if (!(stamina >= 0.0f && stamina <= 100.0f)) {
        return std::unexpected(http::bad_request("bad stamina " + plain_number_f32(stamina) + ": percent, 0 to 100"));
    }
    return stamina;
}

http::ApiResult<std::optional<boat::Sail>> parse_sail_param(std::optional<std::string_view> text,
                                                            boat::Options options) {
    if (!text) return std::optional<boat::Sail>{};
    const std::string_view trimmed = trim_unicode(*text);
    // These words are compared as written, without folding case, unlike those of
    // parse_clamp_param.
    if (trimmed.empty() || trimmed == "auto" || trimmed == "best") return std::optional<boat::Sail>{};
    const std::optional<boat::Sail> sail = boat::parse_sail(trimmed);
    if (!sail) {
        return std::unexpected(http::bad_request("unknown sail " + quoted_literal(trimmed) +
                                                 ": use an id 1 to 7 or a name (Jib, Spi, Staysail, LightJib, Code0, "
                                                 "HeavyGnk, LightGnk)"));
    }
    // Allowed sails form a bit mask, so a known sail whose bit is clear is refused with the option
    // it needs, not as unknown.
    if ((boat::allowed_sails(options) & boat::sail_bit(*sail)) == 0) {
        return std::unexpected(http::bad_request("the " + std::string(boat::sail_label(*sail)) + " needs the " +
                                                 boat::display_options(boat::sail_required_options(*sail)) +
                                                 " option"));
    }
    return sail;
}

http::ApiResult<bool> parse_clamp_param(std::optional<std::string_view> text) {
    if (!text) return true;
    const std::string_view trimmed = trim_unicode(*text);
    if (trimmed.empty()) return true;
    // Folded once for all comparisons, so the refusal below quotes the lower-case form: "Maybe" is
    // reported as "maybe".
    const std::string word = ascii_lower(trimmed);
    if (word == "1" || word == "on" || word == "true") return true;
    if (word == "0" || word == "off" || word == "false") return false;
    return std::unexpected(http::bad_request("bad clamp " + quoted_literal(word) + ": use 0 or 1"));
}

http::ApiResult<boat::Options> parse_options_param(std::optional<std::string_view> text) {
    // An absent parameter is read as empty text, so the options' reader handles both cases alike,
    // and its error chain becomes the 400 message.
    auto options = boat::parse_options(text.value_or(std::string_view{}));
    if (!options) return std::unexpected(http::bad_request(options.error().chain()));
    return *options;
}

}  // namespace mrv::api
