/*
 * Builds JSON text by appending to one string, with commas placed automatically. Each value, key
 * or opening bracket first calls separate, which looks at need_comma_, and then sets that flag for
 * whatever follows. The class doesn't track nesting, so callers must pair begin and end calls and
 * write a key before each value in an object.
 */
#include "api/boats/json_out.hpp"

#include <charconv>
#include <cmath>

#include "base/text_forms.hpp"

namespace mrv::api {

void append_json_number(std::string& out, double value) {
    const double magnitude = std::fabs(value);
    // Zero is named because it lies below 1e-5. NaN and infinity fail both tests and go to
    // json_number.
    if (value == 0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
        // The common case without building the digits twice: fixed notation is positional.
        char buf[64];
        // The range above bounds the length far below 64 characters, so the error code isn't
        // checked.
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
        out += s;
        // A whole value comes out without a point, so 12 becomes "12.0".
        if (s.find('.') == std::string_view::npos) out += ".0";
        return;
    }
    out += json_number(value);
}

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters. As unsigned they reach the else branch, so UTF-8 text is copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// The comma is written before an item, not after it, so none is left hanging before a closing
// bracket.
void JsonOut::separate() {
    if (need_comma_) out_ += ',';
}

JsonOut& JsonOut::begin_object() {
    separate();
    out_ += '{';
    // The first item inside takes no comma.
    need_comma_ = false;
    return *this;
}

JsonOut& JsonOut::end_object() {
    out_ += '}';
    // The closed object is itself a finished value, so a following item needs a comma.
    need_comma_ = true;
    return *this;
}

JsonOut& JsonOut::begin_array() {
    separate();
    out_ += '[';
    need_comma_ = false;
    return *this;
}

JsonOut& JsonOut::end_array() {
    out_ += ']';
    need_comma_ = true;
    return *this;
}

JsonOut& JsonOut::key(std::string_view name) {
    separate();
    append_json_string(out_, name);
    out_ += ':';
    // The value comes straight after the colon. In {"a":1,"b":2} the flag is off after each key
    // and on after each number, which puts the one comma before "b".
    need_comma_ = false;
    return *this;
}

JsonOut& JsonOut::string(std::string_view text) {
    separate();
    append_json_string(out_, text);
    need_comma_ = true;
    return *this;
}

JsonOut& JsonOut::number(double value) {
    separate();
    append_json_number(out_, value);
    need_comma_ = true;
    return *this;
}

JsonOut& JsonOut::integer(std::int64_t value) {
    separate();
    // 24 characters are enough: the longest 64-bit integer takes 20, sign included.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
    need_comma_ = true;
    return *this;
}

JsonOut& JsonOut::unsigned_integer(std::uint64_t value) {
    separate();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
    need_comma_ = true;
    return *this;
}

JsonOut& JsonOut::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
    need_comma_ = true;
    return *this;
}

JsonOut& JsonOut::null() {
    separate();
    out_ += "null";
    need_comma_ = true;
    return *this;
}

// The text is appended unchecked, so it must be exactly one complete JSON value.
JsonOut& JsonOut::raw(std::string_view json) {
    separate();
    out_ += json;
    need_comma_ = true;
    return *this;
}

}  // namespace mrv::api
