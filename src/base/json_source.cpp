/*
 * Pulls JSON values one at a time for the forms and records, either straight from text or from an
 * already parsed document. A caller looks ahead with peek, reads scalars with the read functions,
 * and walks an object or array with begin, then next_key and enter_value or next_element until
 * done is set, then end. The text side keeps a byte position and a nesting budget, while the
 * document side keeps a pointer to the current node. Both report failure by returning false after
 * storing one error, with the key path of that moment, which take_error hands over. Once a call
 * returns false the source is left mid-value, so the caller must stop reading.
 */
#include "base/json_source.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/text_forms.hpp"
#include "base/utf8.hpp"

namespace mrv::json {
namespace {

using nlohmann::ordered_json;

// The syntax messages, one per fault.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
// Also given when the text ends after a key, before its colon.
constexpr std::string_view kEofObject = "EOF while parsing an object";
// Also given when the text ends inside an escape, such as after a backslash or within the four hex
// digits.
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
// Used for raw string bytes that are not UTF-8; malformed escapes have messages of their own.
constexpr std::string_view kInvalidUnicode = "invalid unicode code point";
constexpr std::string_view kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kHexEscapeEnd = "unexpected end of hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
// Used both after the outermost value and inside an object or array that holds more than its
// reader takes.
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a number that from_chars found out of range is too large (rather than too small):
// the power of ten of its first non-zero digit, plus its exponent, is not negative.
bool too_large(std::string_view number) {
    std::size_t i = number.front() == '-' ? 1 : 0;
    const std::size_t int_start = i;
    while (i < number.size() && is_digit(number[i])) ++i;
    const long int_digits = static_cast<long>(i - int_start);
    long magnitude = 0;
    bool found = false;
    for (std::size_t k = int_start; k < int_start + static_cast<std::size_t>(int_digits) && !found; ++k) {
        if (number[k] != '0') {
            // With 3 integer digits, as in 250, the first digit stands at power 3 - 1 - 0 = 2.
            magnitude = int_digits - 1 - static_cast<long>(k - int_start);
            found = true;
        }
    }
    if (i < number.size() && number[i] == '.') {
        ++i;
        // Places after the point count down from -1, so the 4 in 0.004 stands at power -3. The
        // loop runs to the last fraction digit even once a digit is found, because the exponent is
        // looked for where it stops.
        for (long place = -1; i < number.size() && is_digit(number[i]); ++i, --place) {
            if (!found && number[i] != '0') {
                magnitude = place;
                found = true;
            }
        }
    }
    long exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        // The literal has already passed the grammar checks of parse_number, so at least one digit
        // follows the e and its optional sign.
        if (number[i] == '+' || number[i] == '-') negative = number[i++] == '-';
        for (; i < number.size(); ++i) exponent = std::min(exponent * 10 + (number[i] - '0'), 1L << 40);
        if (negative) exponent = -exponent;
    }
    // With no non-zero digit the value is zero whatever its exponent, hence never too large.
    return found && magnitude + exponent >= 0;
}

// Names a node for an invalid type message in the same words as TextSource::invalid_type, so both
// sources describe the same mismatch alike. Arrays and objects are named by shape only, without
// their contents.
std::string describe(const ordered_json& v) {
    switch (v.type()) {
        case ordered_json::value_t::null: return "null";
        case ordered_json::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
        case ordered_json::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
        case ordered_json::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
        case ordered_json::value_t::number_float:
            return fmt::format("floating point `{}`", json_number(v.get<double>()));
        case ordered_json::value_t::string: return "string " + quoted_literal(v.get_ref<const std::string&>());
        case ordered_json::value_t::array: return "sequence";
        case ordered_json::value_t::object: return "map";
        default: return "unknown value";
    }
}

}  // namespace

// ---- ReadError, Number, Source ----

std::string ReadError::placed_message() const {
    if (line == 0) return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

std::string ReadError::text() const {
    if (path.empty()) return placed_message();
    return path + ": " + placed_message();
}

// Keeps the path and the placed message as two nested errors instead of joining them into one
// string as text() does.
Error ReadError::to_error() const {
    if (path.empty()) return Error(placed_message());
    return Error(path, Error(placed_message()));
}

// Whole numbers beyond 2 to the 53rd may be rounded here, since a double cannot hold each of them
// exactly.
double Number::as_double() const {
    switch (kind) {
        case Kind::unsigned_integer: return static_cast<double>(u);
        case Kind::signed_integer: return static_cast<double>(i);
        case Kind::floating: break;
    }
    return f;
}

std::string Number::describe() const {
    switch (kind) {
        case Kind::unsigned_integer: return fmt::format("integer `{}`", u);
        case Kind::signed_integer: return fmt::format("integer `{}`", i);
        case Kind::floating: break;
    }
    return fmt::format("floating point `{}`", json_number(f));
}

// Joins the segments from the outermost inwards. Keys are parted by a dot and an index attaches
// directly, so the key rules, index 2 and key name give "rules[2].name", while a path that starts
// with an index has no leading dot.
std::string Source::path() const {
    std::string out;
    for (const Segment& s : path_) {
        if (s.is_index) {
            out += fmt::format("[{}]", s.index);
        } else {
            if (!out.empty()) out += '.';
            out += s.key;
        }
    }
    return out;
}

ReadError Source::take_error() {
    // The fallback covers a reader that returned false without storing an error, so the caller
    // still gets a message.
    ReadError e = error_.value_or(ReadError{ErrorKind::data, {}, "the value could not be read", 0, 0});
    // Cleared so that a later failure can be stored, since set_error keeps an error that is
    // already there.
    error_.reset();
    return e;
}

void Source::set_error(ErrorKind kind, std::string message, std::size_t line, std::size_t column) {
    if (error_) return;  // the first failure is the one reported
    // The path is built now, from the segments still pushed. A reader must therefore fail before
    // its caller pops the segment, which is why the container loops pop only after the element has
    // been read.
    error_ = ReadError{kind, path(), std::move(message), line, column};
}

// ---- TextSource ----

int TextSource::next_byte() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return static_cast<unsigned char>(c);
        ++pos_;
    }
    return -1;
}

void TextSource::fail_at(std::size_t index, ErrorKind kind, std::string message) {
    // Lines counted from 1; the column is the number of bytes of its line before `index`.
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t k = 0; k < index; ++k) {
        if (text_[k] == '\n') {
            ++line;
            line_start = k + 1;
        }
    }
    set_error(kind, std::move(message), line, index - line_start);
}

// For a fault in a byte that is already consumed: pos_ is then one past it, which makes the column
// count from 1. A raw newline consumed inside a string is thus placed on the following line at
// column 0.
void TextSource::syntax_error(std::string_view code) { fail_at(pos_, ErrorKind::syntax, std::string(code)); }

// For a fault in a byte that was only looked at: the extra 1 gives the same column as if it had
// been consumed. At the end of the text there is no such byte, so the index is held to the text
// size.
void TextSource::syntax_peek_error(std::string_view code) {
    fail_at(std::min(text_.size(), pos_ + 1), ErrorKind::syntax, std::string(code));
}

// Placed at the current position, which is just after a scalar that has been read, or just before
// the bracket of an array or object that was not entered.
void TextSource::fail_here(std::string message) { fail_at(pos_, ErrorKind::data, std::move(message)); }

void TextSource::fail_compound(Compound& c, std::string message) {
    // Placed where the end of the object or array is met.
    const int b = next_byte();
    // next_key and next_element leave the closing bracket unread when they report done, so it is
    // stepped over here and the message lands just behind it.
    if ((c.kind == Compound::Kind::object && b == '}') || (c.kind == Compound::Kind::array && b == ']')) ++pos_;
    fail_at(pos_, ErrorKind::data, std::move(message));
}

// Takes one level from the budget and fails when it reaches zero, so a budget of N allows N - 1
// open levels. Callers do this before consuming the bracket, so that the error points at it. The
// level is given back in end().
bool TextSource::enter_nesting() {
    if (--depth_left_ == 0) {
        syntax_peek_error(kRecursionLimit);
        return false;
    }
    return true;
}

// Judges by the first byte alone and consumes nothing but white space. A boolean or null announced
// here may still turn out misspelt when it is read.
Next TextSource::peek() {
    switch (next_byte()) {
        case -1: return Next::end;
        case 'n': return Next::null;
        case 't':
        case 'f': return Next::boolean;
        case '"': return Next::string;
        case '[': return Next::array;
        case '{': return Next::object;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': return Next::number;
        default: return Next::other;
    }
}

// Checks the remaining letters of null, true or false after the caller has consumed the first.
// What follows the word is not looked at, so in "nullx" the x is refused by the next step, as a
// missing comma or trailing characters.
bool TextSource::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        if (pos_ >= text_.size()) {
            syntax_error(kEofValue);
            return false;
        }
        if (text_[pos_++] != expected) {
            syntax_error(kExpectedIdent);
            return false;
        }
    }
    return true;
}

// Expects a minus sign to be consumed already, with positive false. It checks the number grammar
// while gathering the whole part, then picks the narrowest kind: unsigned, signed, or double when
// there is a fraction, an exponent or too many digits.
bool TextSource::parse_number(Number* out, bool positive) {
    // Steps back over the consumed minus so that the literal given to from_chars includes its
    // sign.
    const std::size_t start = positive ? pos_ : pos_ - 1;
    const std::size_t size = text_.size();
    if (pos_ >= size) {
        syntax_error(kEofValue);
        return false;
    }
    const char first = text_[pos_++];
    std::uint64_t significand = 0;
    bool floating = false;
    if (first == '0') {
        // A leading zero must stand alone before the point or exponent, so 01 is refused at the 1.
        if (pos_ < size && is_digit(text_[pos_])) {
            syntax_peek_error(kInvalidNumber);
            return false;
        }
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<std::uint64_t>(first - '0');
        while (pos_ < size && is_digit(text_[pos_])) {
            const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
            // Beyond 64 bits a whole number is read as a double.
            if (!floating && significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) floating = true;
            // The limit is tested before multiplying, so this cannot wrap. 18446744073709551615
            // still fits, while a last digit of 6 switches to floating. From then on digits are
            // only stepped over, and the value is taken from the literal.
            if (!floating) significand = significand * 10 + digit;
            ++pos_;
        }
    } else {
        syntax_error(kInvalidNumber);
        return false;
    }
    if (pos_ < size && text_[pos_] == '.') {
        ++pos_;
        if (pos_ >= size) {
            syntax_peek_error(kEofValue);
            return false;
        }
        if (!is_digit(text_[pos_])) {
            syntax_peek_error(kInvalidNumber);
            return false;
        }
        while (pos_ < size && is_digit(text_[pos_])) ++pos_;
        floating = true;
    }
    if (pos_ < size && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < size && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (pos_ >= size) {
            syntax_error(kEofValue);
            return false;
        }
        // The byte is consumed even when it is not a digit, which is why the error below uses the
        // current position rather than one past it.
        if (!is_digit(text_[pos_++])) {
            syntax_error(kInvalidNumber);
            return false;
        }
        while (pos_ < size && is_digit(text_[pos_])) ++pos_;
        floating = true;
    }

    Number n;
    // The bound includes 2 to the 63rd itself, because the negative range reaches one further than
    // the positive one.
    const bool fits_signed = significand <= std::uint64_t{1} << 63;
    if (!floating && positive) {
        n.kind = Number::Kind::unsigned_integer;
        n.u = significand;
    } else if (!floating && significand == 0) {
        // An integer has no negative zero, so -0 becomes a double to keep its sign.
        n.kind = Number::Kind::floating;
        n.f = -0.0;
    } else if (!floating && fits_signed) {
        n.kind = Number::Kind::signed_integer;
        // The lowest 64-bit value is given directly, since its magnitude does not fit a signed
        // integer and so cannot be cast and then negated.
        n.i = significand == std::uint64_t{1} << 63 ? std::numeric_limits<std::int64_t>::min()
                                                    : -static_cast<std::int64_t>(significand);
    } else {
        const std::string_view literal = text_.substr(start, pos_ - start);
        double value = 0;
        const auto r = std::from_chars(literal.data(), literal.data() + literal.size(), value);
        // from_chars leaves value untouched here, so the case is settled by hand: 1e400 is
        // refused, while 1e-400 becomes 0.0 and -1e-400 becomes -0.0.
        if (r.ec == std::errc::result_out_of_range) {
            if (too_large(literal)) {
                syntax_error(kNumberOutOfRange);
                return false;
            }
            value = positive ? 0.0 : -0.0;
        }
        n.kind = Number::Kind::floating;
        n.f = value;
    }
    if (out) *out = n;
    return true;
}

// Takes the byte that next_byte just returned, with pos_ still on it. Callers send it whatever no
// other kind of value begins with, so stray bytes get their "expected value" message here.
bool TextSource::parse_number_at(int b, Number& out) {
    if (b != '-' && !is_digit(static_cast<char>(b))) {
        syntax_peek_error(kExpectedValue);
        return false;
    }
    const bool positive = b != '-';
    if (!positive) ++pos_;
    return parse_number(&out, positive);
}

bool TextSource::decode_hex(std::uint32_t& out) {
    if (text_.size() - pos_ < 4) {
        // Moves to the end so that the error is placed where the text stops, not at the first hex
        // digit.
        pos_ = text_.size();
        syntax_error(kEofString);
        return false;
    }
    out = 0;
    bool valid = true;
    for (int k = 0; k < 4; ++k) {
        const char c = text_[pos_ + static_cast<std::size_t>(k)];
        std::uint32_t v = 0;
        if (c >= '0' && c <= '9') v = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') v = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v = static_cast<std::uint32_t>(c - 'A' + 10);
        else valid = false;
        // Builds the value from the highest digit down: 00e9 gives 0, 0, 14, then 14 * 16 + 9 =
        // 233. A bad digit adds 0 and is reported only after all four are consumed, so the column
        // falls behind the fourth.
        out = out * 16 + v;
    }
    pos_ += 4;
    if (!valid) {
        syntax_error(kInvalidEscape);
        return false;
    }
    return true;
}

// Decodes one escape whose backslash is already consumed. With a null out it makes the same checks
// but stores nothing, so a skipped string must be as well formed as a kept one.
bool TextSource::parse_escape(std::string* out) {
    if (pos_ >= text_.size()) {
        syntax_error(kEofString);
        return false;
    }
    const char c = text_[pos_++];
    char plain = 0;
    switch (c) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': break;
        default: syntax_error(kInvalidEscape); return false;
    }
    if (c != 'u') {
        if (out) *out += plain;
        return true;
    }
    std::uint32_t n = 0;
    if (!decode_hex(n)) return false;
    // A trailing surrogate means something only after a leading one, so it is refused when it
    // comes first.
    if (n >= 0xDC00 && n <= 0xDFFF) {
        syntax_error(kLoneSurrogate);
        return false;
    }
    if (n >= 0xD800 && n <= 0xDBFF) {
        // A leading surrogate must be followed by the escape of a trailing one.
        for (char expected : {'\\', 'u'}) {
            if (pos_ >= text_.size()) {
                syntax_error(kEofString);
                return false;
            }
            if (text_[pos_++] != expected) {
                syntax_error(kHexEscapeEnd);
                return false;
            }
        }
        std::uint32_t n2 = 0;
        if (!decode_hex(n2)) return false;
        if (n2 < 0xDC00 || n2 > 0xDFFF) {
            syntax_error(kLoneSurrogate);
            return false;
        }
        // Each half carries 10 bits of the code point above 0x10000. For D83D and DE00 that is
        // 0x3D shifted to 0xF400, joined with 0x200 to 0xF600, plus 0x10000, which gives 0x1F600.
        n = (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000;
    }
    if (out) append_utf8(*out, static_cast<char32_t>(n));
    return true;
}

// Appends to out without clearing it, so callers pass an empty string. A null out checks the
// string and drops it. After a failure out may hold the part decoded so far.
bool TextSource::parse_string(std::string* out) {
    // The opening quote is read already.
    bool not_utf8 = false;
    for (;;) {
        // Copies a run of plain bytes at once. A run ends only at an ASCII byte, so a valid
        // multi-byte character is never split and each run can be checked for UTF-8 by itself.
        const std::size_t chunk = pos_;
        while (pos_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++pos_;
        }
        const std::string_view piece = text_.substr(chunk, pos_ - chunk);
        if (!not_utf8 && !is_utf8(piece)) not_utf8 = true;
        if (out) out->append(piece);
        if (pos_ >= text_.size()) {
            syntax_error(kEofString);
            return false;
        }
        const char c = text_[pos_++];
        if (c == '"') {
            // Bad UTF-8 is reported only at the closing quote, so a control character, a bad
            // escape or the end of the text met before it takes precedence.
            if (not_utf8) {
                syntax_error(kInvalidUnicode);
                return false;
            }
            return true;
        }
        if (c != '\\') {
            syntax_error(kControlCharacter);
            return false;
        }
        if (!parse_escape(out)) return false;
    }
}

// Reads the scalar it finds to its end in order to name it, so a malformed value gives its syntax
// error instead of a type mismatch. Arrays and objects are named without being entered. The result
// is false in each case, which lets callers return it directly.
bool TextSource::invalid_type(std::string_view expecting) {
    std::string unexpected;
    const int b = next_byte();
    switch (b) {
        case -1: syntax_peek_error(kEofValue); return false;
        case 'n':
            ++pos_;
            if (!parse_ident("ull")) return false;
            unexpected = "null";
            break;
        case 't':
            ++pos_;
            if (!parse_ident("rue")) return false;
            unexpected = "boolean `true`";
            break;
        case 'f':
            ++pos_;
            if (!parse_ident("alse")) return false;
            unexpected = "boolean `false`";
            break;
        case '"': {
            ++pos_;
            std::string s;
            if (!parse_string(&s)) return false;
            unexpected = "string " + quoted_literal(s);
            break;
        }
        case '[': unexpected = "sequence"; break;
        case '{': unexpected = "map"; break;
        default: {
            Number n;
            if (!parse_number_at(b, n)) return false;
            unexpected = n.describe();
        }
    }
    fail_here(fmt::format("invalid type: {}, expected {}", unexpected, expecting));
    return false;
}

bool TextSource::read_null() {
    if (next_byte() != 'n') return invalid_type("null");
    ++pos_;
    return parse_ident("ull");
}

bool TextSource::read_bool(bool& out, std::string_view expecting) {
    const int b = next_byte();
    if (b == 't' || b == 'f') {
        ++pos_;
        // Set from the first letter, before the rest of the word is checked, so out means
        // something only when the call returns true.
        out = b == 't';
        return parse_ident(out ? "rue" : "alse");
    }
    return invalid_type(expecting);
}

bool TextSource::read_number(Number& out, std::string_view expecting) {
    const int b = next_byte();
    if (b == '-') {
        ++pos_;
        return parse_number(&out, false);
    }
    if (b >= '0' && b <= '9') return parse_number(&out, true);
    return invalid_type(expecting);
}

bool TextSource::read_string(std::string& out, std::string_view expecting) {
    if (next_byte() != '"') return invalid_type(expecting);
    ++pos_;
    // Needed because parse_string appends.
    out.clear();
    return parse_string(&out);
}

// The two flags say which shapes the caller accepts; the other shape is reported as an invalid
// type like a scalar. On success one nesting level is held until end() is called for the same
// compound.
bool TextSource::begin(Compound& c, std::string_view expecting, bool object_ok, bool array_ok) {
    const int b = next_byte();
    const bool object = b == '{' && object_ok;
    if (!object && !(b == '[' && array_ok)) return invalid_type(expecting);
    if (!enter_nesting()) return false;
    ++pos_;
    c = Compound{object ? Compound::Kind::object : Compound::Kind::array, true, 0, nullptr};
    return true;
}

// Handles the separators shared by objects and arrays and leaves pos_ on the first byte of the
// next item. At the closing bracket it sets done and leaves the bracket for end() or fail_compound
// to consume.
bool TextSource::next_item(Compound& c, char close, std::string_view eof, std::string_view expected_end, bool& done,
                           int& b) {
    done = false;
    b = next_byte();
    if (b == close) {
        done = true;
        return true;
    }
    if (b == ',' && !c.first) {
        ++pos_;
        b = next_byte();
        // A bracket straight after a comma is refused here, with the error on the bracket, so [1,]
        // never reaches the element's reader.
        if (b == close) {
            syntax_peek_error(kTrailingComma);
            return false;
        }
        if (b == -1) {
            // After a comma a value is due, so "[1," ends with the value message, while "[1" ends
            // with the list message passed in by the caller.
            syntax_peek_error(kEofValue);
            return false;
        }
    } else if (b == -1) {
        syntax_peek_error(eof);
        return false;
    } else if (c.first) {
        // The first item needs no comma. A stray one, as in [,1], is passed through and refused by
        // whoever reads the item.
        c.first = false;
    } else {
        syntax_peek_error(expected_end);
        return false;
    }
    return true;
}

bool TextSource::next_key(Compound& c, std::string& key, bool& done) {
    int b = 0;
    if (!next_item(c, '}', kEofObject, kExpectedObjectEnd, done, b)) return false;
    if (done) return true;
    if (b != '"') {
        syntax_peek_error(kKeyMustBeString);
        return false;
    }
    ++pos_;
    key.clear();
    if (!parse_string(&key)) return false;
    ++c.index;
    return true;
}

// Consumes the colon, so it must be called between next_key and the reading of the value.
bool TextSource::enter_value(Compound&) {
    const int b = next_byte();
    if (b == ':') {
        ++pos_;
        return true;
    }
    syntax_peek_error(b == -1 ? kEofObject : kExpectedColon);
    return false;
}

bool TextSource::next_element(Compound& c, bool& done) {
    int b = 0;
    if (!next_item(c, ']', kEofList, kExpectedListEnd, done, b)) return false;
    if (done) return true;
    ++c.index;
    return true;
}

// Consumes the closing bracket and gives the nesting level back. It may be called before
// next_element has reported done, as pair_of does after its second value, and then anything left
// over is an error.
bool TextSource::end(Compound& c) {
    const int b = next_byte();
    const bool object = c.kind == Compound::Kind::object;
    if (b == (object ? '}' : ']')) {
        ++pos_;
        ++depth_left_;
        return true;
    }
    if (b == -1) {
        syntax_peek_error(object ? kEofObject : kEofList);
    } else if (b == ',' && object) {
        syntax_peek_error(kTrailingComma);
    } else if (b == ',') {
        ++pos_;
        // Looks past the comma to tell the two faults apart: after two values of a pair, [1,2,]
        // has a trailing comma and [1,2,3] has trailing characters.
        syntax_peek_error(next_byte() == ']' ? kTrailingComma : kTrailingCharacters);
    } else {
        syntax_peek_error(kTrailingCharacters);
    }
    return false;
}

// Reads a value of whatever kind, recursing into arrays and objects, with enter_nesting bounding
// the depth. A null out checks syntax and depth in the same way but builds nothing, which is how
// skip_value passes over unknown keys.
bool TextSource::parse_value(ordered_json* out) {
    const int b = next_byte();
    switch (b) {
        case -1: syntax_peek_error(kEofValue); return false;
        case 'n':
            ++pos_;
            if (!parse_ident("ull")) return false;
            if (out) *out = nullptr;
            return true;
        case 't':
        case 'f': {
            bool v = false;
            if (!read_bool(v, "a boolean")) return false;
            if (out) *out = v;
            return true;
        }
        case '"': {
            ++pos_;
            if (!out) return parse_string(nullptr);
            std::string s;
            if (!parse_string(&s)) return false;
            *out = std::move(s);
            return true;
        }
        case '[': {
            if (!enter_nesting()) return false;
            ++pos_;
            Compound c{Compound::Kind::array, true, 0, nullptr};
            if (out) *out = ordered_json::array();
            for (std::size_t i = 0;; ++i) {
                bool done = false;
                if (!next_element(c, done)) return false;
                if (done) break;
                push_index(i);
                bool ok = true;
                if (out) {
                    // The element is added first and filled in place. The reference stays good
                    // because this array does not grow again until the nested call has returned.
                    out->push_back(nullptr);
                    ok = parse_value(&out->back());
                } else {
                    ok = parse_value(nullptr);
                }
                pop();
                if (!ok) return false;
            }
            return end(c);
        }
        case '{': {
            if (!enter_nesting()) return false;
            ++pos_;
            Compound c{Compound::Kind::object, true, 0, nullptr};
            using Members = ordered_json::object_t::Container;
            Members* members = nullptr;
            std::unordered_map<std::string, std::size_t> where;  // a key's place among the members
            if (out) {
                *out = ordered_json::object();
                // Appends to the underlying vector directly, since a lookup by key in an ordered
                // object searches its members one by one. The map of places takes over finding
                // repeated keys, which keeps large objects fast.
                members = &static_cast<Members&>(out->get_ref<ordered_json::object_t&>());
            }
            std::string key;
            for (;;) {
                bool done = false;
                if (!next_key(c, key, done)) return false;
                if (done) break;
                if (!enter_value(c)) return false;
                push_key(key);
                bool ok = true;
                if (members) {
                    ordered_json value;
                    ok = parse_value(&value);
                    if (ok) {
                        // A key given twice keeps its first place and its last value.
                        const auto [it, added] = where.try_emplace(key, members->size());
                        // For {"a":1,"b":2,"a":3} the places are 0 for a and 1 for b. The third
                        // key finds place 0, so the result is a = 3, b = 2.
                        if (added) {
                            members->emplace_back(key, std::move(value));
                        } else {
                            (*members)[it->second].second = std::move(value);
                        }
                    }
                } else {
                    ok = parse_value(nullptr);
                }
                pop();
                if (!ok) return false;
            }
            return end(c);
        }
        default: {
            Number n;
            if (!parse_number_at(b, n)) return false;
            if (out) {
                switch (n.kind) {
                    case Number::Kind::unsigned_integer: *out = n.u; break;
                    case Number::Kind::signed_integer: *out = n.i; break;
                    case Number::Kind::floating: *out = n.f; break;
                }
            }
            return true;
        }
    }
}

bool TextSource::skip_value() { return parse_value(nullptr); }

bool TextSource::read_value(ordered_json& out) { return parse_value(&out); }

bool TextSource::finish() {
    // An earlier failure is left as it stands, without looking at what follows it.
    if (failed()) return false;
    if (next_byte() != -1) {
        syntax_peek_error(kTrailingCharacters);
        return false;
    }
    return true;
}

// ---- DocumentSource ----

Next DocumentSource::peek() {
    switch (current_->type()) {
        case ordered_json::value_t::null: return Next::null;
        case ordered_json::value_t::boolean: return Next::boolean;
        case ordered_json::value_t::number_integer:
        case ordered_json::value_t::number_unsigned:
        case ordered_json::value_t::number_float: return Next::number;
        case ordered_json::value_t::string: return Next::string;
        case ordered_json::value_t::array: return Next::array;
        case ordered_json::value_t::object: return Next::object;
        default: return Next::other;
    }
}

// A parsed document no longer knows its text positions, so the place is 0, 0 and only the key path
// locates the value.
void DocumentSource::fail_here(std::string message) { set_error(ErrorKind::data, std::move(message), 0, 0); }

void DocumentSource::fail_compound(Compound&, std::string message) { fail_here(std::move(message)); }

bool DocumentSource::invalid_type(std::string_view expecting) {
    fail_here(fmt::format("invalid type: {}, expected {}", describe(*current_), expecting));
    return false;
}

bool DocumentSource::read_null() { return current_->is_null() || invalid_type("null"); }

bool DocumentSource::read_bool(bool& out, std::string_view expecting) {
    if (!current_->is_boolean()) return invalid_type(expecting);
    out = current_->get<bool>();
    return true;
}

bool DocumentSource::read_number(Number& out, std::string_view expecting) {
    switch (current_->type()) {
        case ordered_json::value_t::number_unsigned:
            out = Number{Number::Kind::unsigned_integer, current_->get<std::uint64_t>(), 0, 0};
            return true;
        case ordered_json::value_t::number_integer: {
            const auto i = current_->get<std::int64_t>();
            // A non-negative value stored as signed is turned into the unsigned kind, which
            // matches what TextSource gives for the same number. The signed kind therefore holds
            // only negative values in both sources.
            out = i < 0 ? Number{Number::Kind::signed_integer, 0, i, 0}
                        : Number{Number::Kind::unsigned_integer, static_cast<std::uint64_t>(i), 0, 0};
            return true;
        }
        case ordered_json::value_t::number_float:
            out = Number{Number::Kind::floating, 0, 0, current_->get<double>()};
            return true;
        default: return invalid_type(expecting);
    }
}

bool DocumentSource::read_string(std::string& out, std::string_view expecting) {
    if (!current_->is_string()) return invalid_type(expecting);
    out = current_->get_ref<const std::string&>();
    return true;
}

bool DocumentSource::begin(Compound& c, std::string_view expecting, bool object_ok, bool array_ok) {
    const bool object = current_->is_object() && object_ok;
    if (!object && !(current_->is_array() && array_ok)) return invalid_type(expecting);
    // Remembers the container in the compound, because current_ moves to its children while they
    // are read.
    c = Compound{object ? Compound::Kind::object : Compound::Kind::array, true, 0, current_};
    return true;
}

// Walks by the index in the compound rather than by current_, so it does not matter where reading
// the previous value left that pointer. The value's address is only set aside here; current_ still
// points elsewhere until enter_value is called.
bool DocumentSource::next_key(Compound& c, std::string& key, bool& done) {
    using Members = ordered_json::object_t::Container;
    const auto& node = *static_cast<const ordered_json*>(c.node);
    const auto& members = static_cast<const Members&>(node.get_ref<const ordered_json::object_t&>());
    done = c.index >= members.size();
    if (done) return true;
    key = members[c.index].first;
    member_value_ = &members[c.index].second;
    ++c.index;
    return true;
}

bool DocumentSource::enter_value(Compound&) {
    // Must follow its next_key before anything nested is read, since a nested object overwrites
    // member_value_ with its own members.
    current_ = member_value_;
    return true;
}

bool DocumentSource::next_element(Compound& c, bool& done) {
    const auto& node = *static_cast<const ordered_json*>(c.node);
    const auto& elements = node.get_ref<const ordered_json::array_t&>();
    done = c.index >= elements.size();
    // The element becomes current at once, as an array has no separate step like enter_value.
    if (!done) current_ = &elements[c.index++];
    return true;
}

bool DocumentSource::end(Compound& c) {
    const auto& node = *static_cast<const ordered_json*>(c.node);
    // Elements the caller did not ask for are refused: an array of 3 read as a pair has index 2
    // here and gives "invalid length 3".
    if (c.kind == Compound::Kind::array && c.index < node.size()) {
        fail_here(fmt::format("invalid length {}, expected fewer elements in array", node.size()));
        return false;
    }
    // Returns to the container, so that after a nested value current_ is again the node the caller
    // was reading.
    current_ = &node;
    return true;
}

// There is nothing to step over, because the parent's index has already moved past this value.
bool DocumentSource::skip_value() { return true; }

// Copies the whole subtree, so the result does not depend on the source document afterwards.
bool DocumentSource::read_value(ordered_json& out) {
    out = *current_;
    return true;
}

}  // namespace mrv::json
