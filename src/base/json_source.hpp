#pragma once
// Where the record reader takes its values from: JSON text, read as it goes with line and
// column, or a JSON document parsed before. Forms (json_reader.hpp) ask a source for the value
// they expect; the source reads it or records the one error that ends the reading.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/error.hpp"

namespace mrv::json {

// Syntax: the text is not one well-formed JSON value (malformed, cut short, trailing
// characters, nested too deep, a number beyond the range of a double). Data: well-formed JSON
// that is not the record (a value of the wrong form, an integer out of range, a missing,
// unknown or repeated key, an unknown word, a refused date-time, an array form too short).
enum class ErrorKind : std::uint8_t { syntax, data };

struct ReadError {
    ErrorKind kind = ErrorKind::data;
    // The keys from the top down to the failing value, list elements by index:
    // "boats[1].lat". Empty when the failure has no key.
    std::string path;
    // The reader's own message: "missing field `from`".
    std::string message;
    // Where the failure lies in the text, from 1; 0 when read from a parsed document.
    std::size_t line = 0;
    std::size_t column = 0;

    // The message with its place: "missing field `from` at line 1 column 2".
    [[nodiscard]] std::string placed_message() const;
    // "path: message at line L column C"; without "path: " when the path is empty.
    [[nodiscard]] std::string text() const;
    // The same as an error chain: the path (when there is one) over the placed message.
    [[nodiscard]] Error to_error() const;
};

// A JSON number as written: a whole number that fits 64 bits stays an integer (unsigned when
// not negative), anything else is a double ("-0" is the double -0.0).
struct Number {
    enum class Kind : std::uint8_t { unsigned_integer, signed_integer, floating };
    Kind kind = Kind::unsigned_integer;
    std::uint64_t u = 0;  // unsigned_integer
    std::int64_t i = 0;  // signed_integer (always negative)
    double f = 0;  // floating

    [[nodiscard]] double as_double() const;
    // As the reader's messages name it: "integer `5`", "floating point `2.5`".
    [[nodiscard]] std::string describe() const;
};

// What comes next.
enum class Next : std::uint8_t { null, boolean, number, string, array, object, end, other };

// An object or an array being read: the state a source keeps for it.
struct Compound {
    enum class Kind : std::uint8_t { object, array };
    Kind kind = Kind::object;
    bool first = true;
    std::size_t index = 0;  // members or elements taken so far
    const void* node = nullptr;  // the document node, for a document source
};

// The deepest nesting of arrays and objects that the reader takes.
inline constexpr int kMaxNesting = 127;

class Source {
public:
    virtual ~Source() = default;

    // The kind of the next value, after white space. Reads nothing.
    virtual Next peek() = 0;
    // Reads a null (which must be next).
    virtual bool read_null() = 0;
    // Each reads a value of its kind, or fails with the invalid-type error naming `expecting`.
    virtual bool read_bool(bool& out, std::string_view expecting) = 0;
    virtual bool read_number(Number& out, std::string_view expecting) = 0;
    virtual bool read_string(std::string& out, std::string_view expecting) = 0;
    // Enters an object (when `object_ok`) or an array (when `array_ok`), else fails with the
    // invalid-type error naming `expecting`.
    virtual bool begin(Compound& c, std::string_view expecting, bool object_ok, bool array_ok) = 0;
    // The next key of an object, or `done` at its end. The value is then entered with
    // enter_value, or left unread when the key itself is refused.
    virtual bool next_key(Compound& c, std::string& key, bool& done) = 0;
    virtual bool enter_value(Compound& c) = 0;
    // Steps to the next element of an array, or sets `done` at its end.
    virtual bool next_element(Compound& c, bool& done) = 0;
    // Leaves the object or array; values left in an array are refused.
    virtual bool end(Compound& c) = 0;
    // Reads past one whole value, which must still be well-formed.
    virtual bool skip_value() = 0;
    // Reads one whole value as a document.
    virtual bool read_value(nlohmann::ordered_json& out) = 0;

    // Fails with a data error at the place just read (a value's range, an unknown word).
    virtual void fail_here(std::string message) = 0;
    // Fails with a data error of a whole object or array (a missing, unknown or repeated key,
    // an array too short), placed as the end of that object or array is met.
    virtual void fail_compound(Compound& c, std::string message) = 0;

    // The key path of the value being read.
    void push_key(std::string_view key) { path_.push_back({std::string(key), 0, false}); }
    void push_index(std::size_t index) { path_.push_back({{}, index, true}); }
    void pop() { path_.pop_back(); }
    [[nodiscard]] std::string path() const;

    [[nodiscard]] bool failed() const { return error_.has_value(); }
    [[nodiscard]] ReadError take_error();

protected:
    void set_error(ErrorKind kind, std::string message, std::size_t line, std::size_t column);

private:
    struct Segment {
        std::string key;
        std::size_t index;
        bool is_index;
    };
    std::vector<Segment> path_;
    std::optional<ReadError> error_;
};

// Reads JSON text as it goes. The text is bytes: strings must be UTF-8, and a byte-order mark
// is not white space.
class TextSource final : public Source {
public:
    explicit TextSource(std::string_view text) : text_(text) {}

    Next peek() override;
    bool read_null() override;
    bool read_bool(bool& out, std::string_view expecting) override;
    bool read_number(Number& out, std::string_view expecting) override;
    bool read_string(std::string& out, std::string_view expecting) override;
    bool begin(Compound& c, std::string_view expecting, bool object_ok, bool array_ok) override;
    bool next_key(Compound& c, std::string& key, bool& done) override;
    bool enter_value(Compound& c) override;
    bool next_element(Compound& c, bool& done) override;
    bool end(Compound& c) override;
    bool skip_value() override;
    bool read_value(nlohmann::ordered_json& out) override;
    void fail_here(std::string message) override;
    void fail_compound(Compound& c, std::string message) override;

    // After the value: only white space may follow.
    bool finish();

private:
    int next_byte();  // after white space; -1 at the end
    void fail_at(std::size_t index, ErrorKind kind, std::string message);
    void syntax_error(std::string_view code);  // placed after the last byte read
    void syntax_peek_error(std::string_view code);  // placed at the next byte
    bool enter_nesting();
    // Past the separator before a compound's next item: done at `close`, else `b` is the
    // item's first byte.
    bool next_item(Compound& c, char close, std::string_view eof, std::string_view expected_end, bool& done, int& b);
    bool parse_ident(std::string_view rest);
    bool parse_number(Number* out, bool positive);
    // A value that must be a number, whose first byte `b` is not taken yet.
    bool parse_number_at(int b, Number& out);
    bool parse_string(std::string* out);
    bool parse_escape(std::string* out);
    bool decode_hex(std::uint32_t& out);
    bool parse_value(nlohmann::ordered_json* out);
    bool invalid_type(std::string_view expecting);

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_left_ = kMaxNesting + 1;
};

// Reads a document parsed before. Its errors have a path but no line and column, and its
// objects hold each key once.
class DocumentSource final : public Source {
public:
    explicit DocumentSource(const nlohmann::ordered_json& root) : current_(&root) {}

    Next peek() override;
    bool read_null() override;
    bool read_bool(bool& out, std::string_view expecting) override;
    bool read_number(Number& out, std::string_view expecting) override;
    bool read_string(std::string& out, std::string_view expecting) override;
    bool begin(Compound& c, std::string_view expecting, bool object_ok, bool array_ok) override;
    bool next_key(Compound& c, std::string& key, bool& done) override;
    bool enter_value(Compound& c) override;
    bool next_element(Compound& c, bool& done) override;
    bool end(Compound& c) override;
    bool skip_value() override;
    bool read_value(nlohmann::ordered_json& out) override;
    void fail_here(std::string message) override;
    void fail_compound(Compound& c, std::string message) override;

private:
    bool invalid_type(std::string_view expecting);

    const nlohmann::ordered_json* current_;
    const nlohmann::ordered_json* member_value_ = nullptr;
};

}  // namespace mrv::json
