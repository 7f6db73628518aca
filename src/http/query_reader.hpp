#pragma once
// Query strings read into records with the JSON record reader's tables: the query is split as
// form-encoded text ("&" between pairs, the first "=" between key and value, "+" a blank, percent
// escapes decoded) and each pair read as a key of the record. Keys match exactly, unknown keys
// are skipped (declare query records with UnknownKeys::ignore), a repeated key is refused, and a
// number is parsed from the whole value, so an empty one is refused.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_reader.hpp"

namespace mrv::http {

// The decoded pairs of a form-encoded text, in order; a pair without "=" has the empty value and
// empty pairs are skipped.
std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view query);

// A query's pairs as a source for the record reader: the query is one object whose values are
// texts. Numbers and integers are parsed from the text; records and lists are refused.
class QuerySource final : public json::Source {
public:
    explicit QuerySource(std::string_view query) : pairs_(form_pairs(query)) {}

    json::Next peek() override;
    bool read_null() override;
    bool read_bool(bool& out, std::string_view expecting) override;
    bool read_number(json::Number& out, std::string_view expecting) override;
    bool read_string(std::string& out, std::string_view expecting) override;
    bool begin(json::Compound& c, std::string_view expecting, bool object_ok, bool array_ok) override;
    bool next_key(json::Compound& c, std::string& key, bool& done) override;
    bool enter_value(json::Compound& c) override;
    bool next_element(json::Compound& c, bool& done) override;
    bool end(json::Compound& c) override;
    bool skip_value() override;
    bool read_value(nlohmann::ordered_json& out) override;
    void fail_here(std::string message) override;
    void fail_compound(json::Compound& c, std::string message) override;

private:
    // The value entered, taken once by a read.
    bool take_value(std::string& out);
    bool fail_type(std::string_view expecting);

    std::vector<std::pair<std::string, std::string>> pairs_;
    std::size_t next_ = 0;
    bool begun_ = false;
    bool in_value_ = false;
};

// Reads a query string (the text after "?") as the record.
template <class T>
json::ReadResult<T> read_query_text(std::string_view query, const json::Form<T>& record) {
    QuerySource source(query);
    T value{};
    if (!record.read(source, value)) return std::unexpected(source.take_error());
    return value;
}

}  // namespace mrv::http
