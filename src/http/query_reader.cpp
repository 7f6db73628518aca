/*
 * Splits a query into decoded pairs and plays them to the record reader as one flat object of
 * texts. The reader begins the object, then for each pair asks for the key, enters the value and
 * reads or skips it. Two members carry the position: next_ stands one past the pair whose key was
 * handed out, and in_value_ is true only while that pair's text waits to be taken. Numbers are
 * parsed here from the whole text.
 */
#include "http/query_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "http/url_decode.hpp"

namespace mrv::http {

namespace {
struct Width {
    bool is_signed;
    int bits;
};

// The integer width a form names ("u32", "i64"), or none for a float.
std::optional<Width> integer_width(std::string_view expecting) {
    if (expecting.size() < 2 || (expecting[0] != 'u' && expecting[0] != 'i')) return std::nullopt;
    int bits = 0;
    // The digits must run to the end of the name: "u32" gives 32, while "u32x" stops early and
    // gives none.
    const auto [end, ec] = std::from_chars(expecting.data() + 1, expecting.data() + expecting.size(), bits);
    if (ec != std::errc{} || end != expecting.data() + expecting.size()) return std::nullopt;
    return Width{expecting[0] == 'i', bits};
}

// Decimal digits after an optional sign, within the width; the messages are the integer
// parser's own.
std::optional<std::string> parse_integer(std::string_view text, Width width, json::Number& out) {
    if (text.empty()) return "cannot parse integer from empty string";
    bool negative = false;
    // A minus before an unsigned number is left in place, so "-5" for a "u32" fails the digit
    // check below.
    if (text.front() == '+' || (text.front() == '-' && width.is_signed)) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A sign alone ends here too, since nothing is left after it.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return "invalid digit found in string";
    }
    // The clamp keeps both shifts below within the 64 bits of the type.
    const int bits = std::clamp(width.bits, 1, 64);
    std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    if (width.is_signed) {
        // For 8 bits this is 127, or 128 after a minus, as the negative side reaches one further.
        largest = (std::uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
    } else if (bits < 64) {
        // Only narrower widths shift, because shifting a 64-bit value by 64 is undefined; "u64"
        // keeps the full maximum.
        largest = (std::uint64_t{1} << bits) - 1;
    }
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // On overflow from_chars leaves the magnitude at 0, which would pass the comparison, so its
    // error code is tested as well.
    if (ec != std::errc{} || magnitude > largest) {
        return negative ? "number too small to fit in target type" : "number too large to fit in target type";
    }
    // "-0" is stored as unsigned zero, which also keeps magnitude - 1 from wrapping.
    if (negative && magnitude != 0) {
        out.kind = json::Number::Kind::signed_integer;
        // Two's complement: the magnitude of the smallest value is one past the largest.
        out.i = -static_cast<std::int64_t>(magnitude - 1) - 1;
    } else {
        out.kind = json::Number::Kind::unsigned_integer;
        out.u = magnitude;
    }
    return std::nullopt;
}

// A decimal number as the float parser takes it: an optional sign, digits with a point and an
// exponent, or inf, infinity and nan; beyond the range it is infinite, below it zero.
std::optional<std::string> parse_float(std::string_view text, json::Number& out) {
    if (text.empty()) return "cannot parse float from empty string";
    std::string_view digits = text;
    if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
    // from_chars takes a minus of its own, so a second sign has to be refused here or "+-1" would
    // parse.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return "invalid float literal";
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Out of range is let through: the text was still a whole number, and end still shows whether
    // anything trails it.
    if (end != digits.data() + digits.size() || (ec != std::errc{} && ec != std::errc::result_out_of_range)) {
        return "invalid float literal";
    }
    // from_chars leaves the value untouched when out of range, so strtod supplies the result:
    // "1e999" becomes infinity. It needs the terminated copy.
    if (ec == std::errc::result_out_of_range) value = std::strtod(std::string(digits).c_str(), nullptr);
    out.kind = json::Number::Kind::floating;
    out.f = text.front() == '-' ? -value : value;
    return std::nullopt;
}
}  // namespace

std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // Without a further "&" the query becomes empty, which ends the loop.
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        // Splitting comes before decoding, so an escaped "&" or "=" stays part of its text;
        // "a=b=c" gives the key "a" and the value "b=c".
        pairs.emplace_back(form_decode(pair.substr(0, eq)),
                           eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1)));
    }
    return pairs;
}

json::Next QuerySource::peek() {
    if (!begun_) return json::Next::object;
    return in_value_ ? json::Next::string : json::Next::end;
}

bool QuerySource::read_null() { return fail_type("null"); }

// Hands out the text of the current pair and clears the flag, so a second read of the same value
// fails.
bool QuerySource::take_value(std::string& out) {
    if (!in_value_) return false;
    out = pairs_[next_ - 1].second;
    in_value_ = false;
    return true;
}

// Always returns false, so that a reader can return the call itself. The value is quoted in the
// message but not taken.
bool QuerySource::fail_type(std::string_view expecting) {
    const std::string value = in_value_ ? pairs_[next_ - 1].second : std::string();
    fail_here(fmt::format("invalid type: string \"{}\", expected {}", value, expecting));
    return false;
}

bool QuerySource::read_bool(bool& out, std::string_view) {
    std::string text;
    if (!take_value(text)) return fail_type("a boolean");
    if (text == "true" || text == "false") {
        out = text == "true";
        return true;
    }
    fail_here("provided string was not `true` or `false`");
    return false;
}

// The expected type's name does two jobs: it picks the integer or the float parser, and it is
// quoted when no value is waiting.
bool QuerySource::read_number(json::Number& out, std::string_view expecting) {
    std::string text;
    if (!take_value(text)) return fail_type(expecting);
    const auto width = integer_width(expecting);
    const auto failure = width ? parse_integer(text, *width, out) : parse_float(text, out);
    if (failure) {
        fail_here(*failure);
        return false;
    }
    return true;
}

bool QuerySource::read_string(std::string& out, std::string_view expecting) {
    if (!take_value(out)) return fail_type(expecting);
    return true;
}

// Succeeds once, for the outer object; a record or list asked for inside a value arrives with
// begun_ set and is refused.
bool QuerySource::begin(json::Compound& c, std::string_view expecting, bool object_ok, bool) {
    if (!begun_ && object_ok) {
        begun_ = true;
        c.kind = json::Compound::Kind::object;
        return true;
    }
    return fail_type(expecting);
}

// Running out of pairs is success with done set. Clearing the flag first drops a value that was
// entered but not read.
bool QuerySource::next_key(json::Compound&, std::string& key, bool& done) {
    in_value_ = false;
    done = next_ >= pairs_.size();
    if (done) return true;
    key = pairs_[next_].first;
    ++next_;
    return true;
}

// Must follow a next_key that gave a key: the reads index next_ - 1, which would wrap if next_
// were still 0.
bool QuerySource::enter_value(json::Compound&) {
    in_value_ = true;
    return true;
}

bool QuerySource::next_element(json::Compound&, bool&) { return fail_type("a sequence"); }

bool QuerySource::end(json::Compound&) { return true; }

bool QuerySource::skip_value() {
    in_value_ = false;
    return true;
}

// The text stays a JSON string even if it looks like a number: "5" is not turned into 5.
bool QuerySource::read_value(nlohmann::ordered_json& out) {
    std::string text;
    if (!take_value(text)) return fail_type("any value");
    out = text;
    return true;
}

// The first failure is kept; later ones do not replace its message.
void QuerySource::fail_here(std::string message) {
    if (!failed()) set_error(json::ErrorKind::data, std::move(message), 0, 0);
}

void QuerySource::fail_compound(json::Compound&, std::string message) { fail_here(std::move(message)); }

}  // namespace mrv::http
