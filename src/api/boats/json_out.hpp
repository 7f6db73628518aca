#pragma once
// A compact JSON text written front to back: keys in the order they are written, numbers in
// the answers' forms (the shortest decimal that reads back, ".0" on a whole value, null when
// not finite), texts escaped as JSON requires and nothing more.
#include <cstdint>
#include <string>
#include <string_view>

namespace mrv::api {

class JsonOut {
public:
    JsonOut& begin_object();
    JsonOut& end_object();
    JsonOut& begin_array();
    JsonOut& end_array();
    JsonOut& key(std::string_view name);

    JsonOut& string(std::string_view text);
    JsonOut& number(double value);
    JsonOut& integer(std::int64_t value);
    JsonOut& unsigned_integer(std::uint64_t value);
    JsonOut& boolean(bool value);
    JsonOut& null();
    // A value already written as JSON.
    JsonOut& raw(std::string_view json);

    void reserve(std::size_t bytes) { out_.reserve(bytes); }
    [[nodiscard]] const std::string& text() const { return out_; }
    [[nodiscard]] std::string take() { return std::move(out_); }

private:
    void separate();

    std::string out_;
    bool need_comma_ = false;
};

// A double as a JSON number: positional between 1e-5 and 1e16 (a whole value with ".0"), with
// an exponent beyond; "null" when not finite.
void append_json_number(std::string& out, double value);

// A text as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

}  // namespace mrv::api
