/*
 * Checks that JSON is read into C++ values by forms put together from small parts, and that a
 * refusal tells what was wrong and where. Two sample records serve most tests: one refuses unknown
 * keys, the other ignores them and has keys that may be absent. A form is handed to read_json with
 * text, or to read_json_value with a document that parse_json made earlier; errors of the second
 * kind have a path but no line or column. The tables compare whole messages, so a change in
 * wording, or in how columns are counted, fails here.
 */
#include "base/json_reader.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace mrv::json {
namespace {

struct Position {
    double lat = 0;
    double lon = 0;
};

// The order of the keys is also the order of the array form, so [46, -1.5] reads as lat 46 and lon
// -1.5. The name given here appears in messages as "struct Position". The record is static, built
// on the first call, so the returned reference stays valid for the forms made from it.
const Record<Position>& position_record() {
    static const auto record = Record<Position>("Position", UnknownKeys::refuse)
                                   .required("lat", &Position::lat, number())
                                   .required("lon", &Position::lon, number());
    return record;
}

enum class Why { none, closed, left };

struct Boat {
    std::string id;
    std::uint32_t polar = 0;
    std::optional<double> weight;
    // False here while the record's default is true, so a true after reading input without the key
    // shows that the default was applied and not just left from construction.
    bool current = false;
    std::vector<Position> track;
    std::optional<Why> why;
};

// Ignores unknown keys; its array form may stop after `polar`.
const Record<Boat>& boat_record() {
    // Keys are listed in the order of the array form. The first two are required, which is why the
    // array may stop after two values. A null is taken as absent for `weight`, an optional key,
    // but refused for `current`, a defaulted one.
    static const auto record =
        Record<Boat>("Boat", UnknownKeys::ignore)
            .required("id", &Boat::id, text())
            .required("polar", &Boat::polar, integer<std::uint32_t>())
            .optional("weight", &Boat::weight, number())
            .defaulted("current", &Boat::current, boolean(), true)
            .defaulted("track", &Boat::track, list_of(position_record()), {})
            .optional("why", &Boat::why, word<Why>({{"none", Why::none}, {"closed", Why::closed}, {"left", Why::left}}))
            .array_min(2);
    return record;
}

// One row of a table of refusals. The text starts with the path and a colon when the failure lies
// inside a value, as in "lat: ...", and has no such prefix when it concerns the outermost value.
struct Failure {
    const char* input;
    ErrorKind kind;
    const char* text;  // path and placed message
};

// The caller must first make sure that the result holds an error. The checks here do not stop the
// test, so the remaining rows of a table still run, and the input is printed because rows checked
// in a loop share the same source line.
void expect_failure(const ReadError& e, const Failure& f) {
    EXPECT_EQ(e.text(), f.text) << "input: " << f.input;
    EXPECT_EQ(e.kind, f.kind) << "input: " << f.input;
}

// Each row of the table below becomes a test of its own, so one wrong message does not hide the
// others.
class PositionRefusals : public testing::TestWithParam<Failure> {};

TEST_P(PositionRefusals, NameTheFailureAndItsPlace) {
    const Failure& f = GetParam();
    auto r = read_json(f.input, position_record());
    ASSERT_FALSE(r.has_value()) << f.input;
    expect_failure(r.error(), f);
}

// `data` is for JSON that is well formed but does not fit the form, `syntax` for text that breaks
// the grammar. Two cases are less obvious: an array with more values than the form takes is
// `syntax`, because the closing bracket is expected after the last one, and so is a number too
// large for a double.
constexpr ErrorKind kData = ErrorKind::data;
constexpr ErrorKind kSyntax = ErrorKind::syntax;

// Lines count from 1, and the column is that of the last byte taken in, so empty input fails at
// column 0. In {"lat":null the null ends at column 11 and the error says 11, but in {"lat":{} it
// says 7, the colon, because a map is refused before its brace is consumed. Missing keys are
// reported in record order at the closing brace: {} names `lat`, not `lon`. Duplicate and unknown
// keys are reported at the closing quote of the key.
INSTANTIATE_TEST_SUITE_P(
    Table, PositionRefusals,
    testing::Values(
        Failure{"{}", kData, "missing field `lat` at line 1 column 2"},
        Failure{R"({"lat":1})", kData, "missing field `lon` at line 1 column 9"},
        Failure{R"({"lat":1,"lat":1,"lon":3})", kData, "duplicate field `lat` at line 1 column 14"},
        Failure{R"({"lat":1,"x":2})", kData, "unknown field `x`, expected `lat` or `lon` at line 1 column 12"},
        // An unknown key is refused before its value is looked at.
        Failure{R"({"Lat":[[[ )", kData, "unknown field `Lat`, expected `lat` or `lon` at line 1 column 6"},
        Failure{R"({"lat":"1","lon":2})", kData, R"(lat: invalid type: string "1", expected f64 at line 1 column 10)"},
        Failure{R"({"lat":null,"lon":2})", kData, "lat: invalid type: null, expected f64 at line 1 column 11"},
        Failure{"{\n  \"lat\": true\n}", kData, "lat: invalid type: boolean `true`, expected f64 at line 2 column 13"},
        Failure{R"({"lat":{},"lon":2})", kData, "lat: invalid type: map, expected f64 at line 1 column 7"},
        Failure{"5", kData, "invalid type: integer `5`, expected struct Position at line 1 column 1"},
        Failure{R"("x")", kData, R"(invalid type: string "x", expected struct Position at line 1 column 3)"},
        Failure{"[1]", kData, "invalid length 1, expected struct Position with 2 elements at line 1 column 3"},
        Failure{"[1,2,3]", kSyntax, "trailing characters at line 1 column 6"},
        Failure{"[1,2,]", kSyntax, "trailing comma at line 1 column 6"},
        Failure{R"({"lat":1,"lon":2} x)", kSyntax, "trailing characters at line 1 column 19"},
        Failure{R"({"lat":1,"lon":2}{})", kSyntax, "trailing characters at line 1 column 18"},
        Failure{"", kSyntax, "EOF while parsing a value at line 1 column 0"},
        Failure{"  \n ", kSyntax, "EOF while parsing a value at line 2 column 1"},
        Failure{"hello", kSyntax, "expected value at line 1 column 1"},
        Failure{"\xEF\xBB\xBF{\"lat\":1,\"lon\":2}", kSyntax, "expected value at line 1 column 1"},
        Failure{R"({"lat":1,"lon":)", kSyntax, "lon: EOF while parsing a value at line 1 column 15"},
        Failure{R"({"lat":1 "lon":2})", kSyntax, "expected `,` or `}` at line 1 column 10"},
        Failure{R"({"lat" 1})", kSyntax, "expected `:` at line 1 column 8"},
        Failure{R"({"lat":1e999,"lon":2})", kSyntax, "lat: number out of range at line 1 column 12"}));

TEST(JsonReader, ReadsARecordInEitherForm) {
    // The object form takes its keys in any order, the array form goes by position, and whitespace
    // around the outermost value is skipped.
    for (const char* input : {R"({"lon": -1.5, "lat": 46})", "[46, -1.5]", " \t\r\n[46,-1.5]\n"}) {
        auto r = read_json(input, position_record());
        ASSERT_TRUE(r.has_value()) << input << ": " << r.error().text();
        EXPECT_EQ(r->lat, 46.0);
        EXPECT_EQ(r->lon, -1.5);
    }
}

TEST(JsonReader, AbsentKeysTakeTheirAbsentValues) {
    // `weight` is null here while `why` is absent; both end up empty.
    auto r = read_json(R"({"polar": 7, "id": "imoca", "weight": null})", boat_record());
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->id, "imoca");
    EXPECT_EQ(r->polar, 7u);
    EXPECT_FALSE(r->weight.has_value());
    EXPECT_TRUE(r->current);  // its default
    EXPECT_TRUE(r->track.empty());
    EXPECT_FALSE(r->why.has_value());

    // The array form may stop where the record allows; one value less is too short.
    auto a = read_json(R"(["imoca", 7])", boat_record());
    ASSERT_TRUE(a.has_value()) << a.error().text();
    EXPECT_TRUE(a->current);
    // All six values are given, and the nested position uses its array form too, so [1, 2] has lon
    // 2.
    auto b = read_json(R"(["imoca", 7, 12.5, false, [[1, 2]], "left"])", boat_record());
    ASSERT_TRUE(b.has_value()) << b.error().text();
    EXPECT_EQ(b->weight, 12.5);
    EXPECT_FALSE(b->current);
    ASSERT_EQ(b->track.size(), 1u);
    EXPECT_EQ(b->track[0].lon, 2.0);
    EXPECT_EQ(b->why, Why::left);
    auto c = read_json(R"(["imoca"])", boat_record());
    ASSERT_FALSE(c.has_value());
    // The message names the full count of 6, not the minimum of 2 that would have been enough.
    EXPECT_EQ(c.error().text(), "invalid length 1, expected struct Boat with 6 elements at line 1 column 9");
}

TEST(JsonReader, IgnoringRecordSkipsUnknownKeysButStillNeedsWellFormedValues) {
    auto r = read_json(R"({"x": {"deep": [1, {"y": null}]}, "id": "a", "x": 3, "polar": 1})", boat_record());
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->id, "a");

    // The value under an ignored key is still parsed, and the path leads into it: after "[1," the
    // reader wants element 1 and meets a brace at column 21, hence x[1].
    auto bad = read_json(R"({"id": "a", "x": [1,}, "polar": 1})", boat_record());
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().kind, ErrorKind::syntax);
    EXPECT_EQ(bad.error().text(), "x[1]: expected value at line 1 column 21");
}

TEST(JsonReader, BoatRefusals) {
    // The path joins keys with dots and puts list positions in brackets, counted from 0, so the
    // second entry of the list gives track[1].lat. A missing key belongs to the record that lacks
    // it, so the path stops at track[0]. The array with a seventh value fails as `syntax` although
    // its first six values are fine.
    const Failure table[] = {
        {R"({"id":"a","polar":1,"current":null})", kData,
         "current: invalid type: null, expected a boolean at line 1 column 34"},
        {R"({"id":"a","polar":1,"why":"gone"})", kData,
         "why: unknown variant `gone`, expected one of `none`, `closed`, `left` at line 1 column 32"},
        {R"({"id":"a","polar":1,"why":3})", kData,
         "why: invalid type: integer `3`, expected one of `none`, `closed`, `left` at line 1 column 27"},
        {R"({"id":"a","polar":1,"track":[{"lat":1,"lon":2},{"lat":"n","lon":2}]})", kData,
         R"(track[1].lat: invalid type: string "n", expected f64 at line 1 column 57)"},
        {R"({"id":"a","polar":1,"track":[{"lat":1}]})", kData, "track[0]: missing field `lon` at line 1 column 38"},
        {R"({"id":"a","polar":1,"track":{}})", kData,
         "track: invalid type: map, expected a sequence at line 1 column 28"},
        {R"({"id":"a","polar":1,"id":"b"})", kData, "duplicate field `id` at line 1 column 24"},
        {R"(["a",1,null,true,[],"left",7])", kSyntax, "trailing characters at line 1 column 28"},
    };
    for (const Failure& f : table) {
        auto r = read_json(f.input, boat_record());
        ASSERT_FALSE(r.has_value()) << f.input;
        expect_failure(r.error(), f);
    }
}

struct IntegerCase {
    const char* input;
    const char* error;  // empty: read
};

// A value that was read is turned back into text and must equal the input, so rows expected to
// succeed have to use the plain spelling, without exponent or fraction. Refusals compare the bare
// message, without its place. An ASSERT in this helper leaves just the helper, so the calls for
// other widths still run.
template <class I>
void check_integers(std::initializer_list<IntegerCase> cases) {
    for (const IntegerCase& c : cases) {
        auto r = read_json(c.input, integer<I>());
        if (*c.error == '\0') {
            ASSERT_TRUE(r.has_value()) << c.input << ": " << r.error().text();
            EXPECT_EQ(std::to_string(*r), c.input);
        } else {
            ASSERT_FALSE(r.has_value()) << c.input;
            EXPECT_EQ(r.error().message, c.error) << c.input;
            EXPECT_EQ(r.error().kind, ErrorKind::data) << c.input;
        }
    }
}

// A whole number that fits in 64 bits, signed or unsigned, is kept as an integer and then checked
// against the target: 256 for u8 is an invalid value. Beyond 64 bits it becomes a floating point
// number, so 18446744073709551616, which is 2^64, is refused by its type instead. A fraction or
// exponent has the same effect even when the value is whole, and -0 counts as floating point
// because integers have no negative zero.
TEST(JsonReader, IntegersAreReadAtTheirWidth) {
    check_integers<std::uint8_t>({{"0", ""},
                                  {"255", ""},
                                  {"256", "invalid value: integer `256`, expected u8"},
                                  {"-1", "invalid value: integer `-1`, expected u8"},
                                  {"2.0", "invalid type: floating point `2.0`, expected u8"},
                                  {"2e0", "invalid type: floating point `2.0`, expected u8"},
                                  {"-0", "invalid type: floating point `-0.0`, expected u8"}});
    check_integers<std::uint32_t>(
        {{"4294967295", ""}, {"4294967296", "invalid value: integer `4294967296`, expected u32"}});
    check_integers<std::uint64_t>(
        {{"18446744073709551615", ""},
         {"18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected u64"}});
    check_integers<std::int32_t>({{"-2147483648", ""},
                                  {"2147483647", ""},
                                  {"-2147483649", "invalid value: integer `-2147483649`, expected i32"},
                                  {"2147483648", "invalid value: integer `2147483648`, expected i32"}});
    check_integers<std::int64_t>(
        {{"-9223372036854775808", ""},
         {"9223372036854775807", ""},
         {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
         {"-9223372036854775809", "invalid type: floating point `-9.223372036854776e18`, expected i64"}});
}

TEST(JsonReader, NumbersAreReadAsDoubles) {
    // A number too small for a double, such as 1e-400, quietly becomes 0, whereas one too large is
    // an error. The 23-digit integer exceeds 64 bits and is rounded to the nearest double.
    const std::pair<const char*, double> table[] = {{"0", 0.0},
                                                    {"-0", -0.0},
                                                    {"1.5", 1.5},
                                                    {"-2.25e2", -225.0},
                                                    {"1E2", 100.0},
                                                    {"1e-400", 0.0},
                                                    {"0.1", 0.1},
                                                    {"12345678901234567890123", 1.2345678901234568e22},
                                                    {"2.2250738585072014e-308", 2.2250738585072014e-308}};
    for (const auto& [input, value] : table) {
        auto r = read_json(input, number());
        ASSERT_TRUE(r.has_value()) << input << ": " << r.error().text();
        EXPECT_EQ(*r, value) << input;
        // -0.0 == 0.0 is true, so the comparison above cannot see a lost sign; the sign bit can.
        EXPECT_EQ(std::signbit(*r), std::signbit(value)) << input;
    }
}

TEST(JsonReader, TextsDecodeTheirEscapes) {
    auto r = read_json(R"("a\"b\\c\/\b\f\n\r\t\u00e9\ud83d\ude00\u0000")", text());
    ASSERT_TRUE(r.has_value()) << r.error().text();
    std::string expected = "a\"b\\c/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80";
    expected.push_back('\0');
    EXPECT_EQ(*r, expected);
}

TEST(JsonReader, DateTimesAreReadInUtc) {
    // 20:30 at an offset of +02:00 is 18:30 in UTC.
    auto r = read_json(R"("2026-09-10T20:30:00+02:00")", date_time());
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(rfc3339(*r), "2026-09-10T18:30:00Z");
    // Without an offset the instant is not determined, so the text is refused. The JSON itself is
    // well formed, which makes this a `data` error, placed at the closing quote, and the path is
    // the key of the map.
    auto bad = read_json(R"({"t": "2026-09-10T18:30:00"})", map_of(date_time()));
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().text(), "t: premature end of input at line 1 column 27");
    EXPECT_EQ(bad.error().kind, ErrorKind::data);
}

TEST(JsonReader, PairsHoldExactlyTwoValues) {
    // Just the second value may be null. As with records in array form, too few values give a
    // `data` error and too many a `syntax` error at the extra comma.
    const auto form = list_of(pair_of(number(), nullable(number())));
    auto r = read_json("[[0, 1.0], [10, null]]", form);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ((*r)[1].first, 10.0);
    EXPECT_FALSE((*r)[1].second.has_value());
    const Failure table[] = {
        {"[[0]]", kData, "[0]: invalid length 1, expected a tuple of size 2 at line 1 column 4"},
        {"[[]]", kData, "[0]: invalid length 0, expected a tuple of size 2 at line 1 column 3"},
        {"[[0,1,2]]", kSyntax, "[0]: trailing characters at line 1 column 7"},
        {"[{}]", kData, "[0]: invalid type: map, expected a tuple of size 2 at line 1 column 1"},
    };
    for (const Failure& f : table) {
        auto e = read_json(f.input, form);
        ASSERT_FALSE(e.has_value()) << f.input;
        expect_failure(e.error(), f);
    }
}

TEST(JsonReader, LastWinsRecordTakesTheLastValue) {
    static const auto record = Record<Position>("Position", UnknownKeys::refuse, RepeatedKeys::last_wins)
                                   .required("lat", &Position::lat, number())
                                   .required("lon", &Position::lon, number());
    // `lat` goes from 1 to 3. Position_record, built without the third argument, refuses the same
    // repetition as a duplicate field.
    auto r = read_json(R"({"lat":1,"lon":2,"lat":3})", record);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->lat, 3.0);
}

TEST(JsonReader, NestingDeeperThan127IsRefused) {
    // The outer object counts as the first level, so nested(127) writes 126 brackets. The nesting
    // sits under the unknown key `x`, which shows that the limit also holds for values that are
    // skipped.
    auto nested = [](int depth) {
        return R"({"id":"a","polar":1,"x":)" + std::string(static_cast<std::size_t>(depth - 1), '[') +
               std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
    };
    EXPECT_TRUE(read_json(nested(127), boat_record()).has_value());
    // The text before the brackets is 24 characters long, so the 127th bracket stands at column 24
    // + 127 = 151.
    auto r = read_json(nested(128), boat_record());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, ErrorKind::syntax);
    // The 127th bracket opens the 128th level.
    EXPECT_EQ(r.error().placed_message(), "recursion limit exceeded at line 1 column 151");
    EXPECT_EQ(r.error().path.substr(0, 4), "x[0]");

    // Far deeper input ends the same way, without exhausting the stack.
    const std::string deep(1'000'000, '[');
    // parse_json has to keep the same limit as the record reader. Recursion without one would go a
    // million levels deep here.
    auto d = parse_json(deep);
    ASSERT_FALSE(d.has_value());
    EXPECT_EQ(d.error().message, "recursion limit exceeded");
}

TEST(JsonReader, SyntaxErrors) {
    const Failure table[] = {
        {"[1 2]", kSyntax, "expected `,` or `]` at line 1 column 4"},
        {"[1,]", kSyntax, "trailing comma at line 1 column 4"},
        {R"({"a":1,})", kSyntax, "trailing comma at line 1 column 8"},
        {"{1:2}", kSyntax, "key must be a string at line 1 column 2"},
        {"{,}", kSyntax, "key must be a string at line 1 column 2"},
        {R"("abc)", kSyntax, "EOF while parsing a string at line 1 column 4"},
        {"[", kSyntax, "EOF while parsing a list at line 1 column 1"},
        {"{", kSyntax, "EOF while parsing an object at line 1 column 1"},
        {R"({"a")", kSyntax, "EOF while parsing an object at line 1 column 4"},
        {"nul", kSyntax, "EOF while parsing a value at line 1 column 3"},
        {"nulx", kSyntax, "expected ident at line 1 column 4"},
        {"01", kSyntax, "invalid number at line 1 column 2"},
        {"-", kSyntax, "EOF while parsing a value at line 1 column 1"},
        {"-x", kSyntax, "invalid number at line 1 column 2"},
        {"1.", kSyntax, "EOF while parsing a value at line 1 column 2"},
        {"1.e5", kSyntax, "invalid number at line 1 column 3"},
        {"1e", kSyntax, "EOF while parsing a value at line 1 column 2"},
        {"1e+", kSyntax, "EOF while parsing a value at line 1 column 3"},
        {"-1e400", kSyntax, "number out of range at line 1 column 6"},
        {R"("\x")", kSyntax, "invalid escape at line 1 column 3"},
        {R"("\u12G4")", kSyntax, "invalid escape at line 1 column 7"},
        {R"("\u12)", kSyntax, "EOF while parsing a string at line 1 column 5"},
        {R"("\ud800")", kSyntax, "unexpected end of hex escape at line 1 column 8"},
        {R"("\ud800\u0041")", kSyntax, "lone leading surrogate in hex escape at line 1 column 13"},
        {R"("\udc00")", kSyntax, "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"a\tb\"", kSyntax, "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"a\nb\"", kSyntax, "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"[\"\xFF\"]", kSyntax, "[0]: invalid unicode code point at line 1 column 4"},
        {"\"\xC3\"", kSyntax, "invalid unicode code point at line 1 column 3"},
        {"\"\xED\xA0\x80\"", kSyntax, "invalid unicode code point at line 1 column 5"},
        {R"({"a":1}})", kSyntax, "trailing characters at line 1 column 8"},
        {"\xEF\xBB\xBF{}", kSyntax, "expected value at line 1 column 1"},
    };
    for (const Failure& f : table) {
        auto r = parse_json(f.input);
        ASSERT_FALSE(r.has_value()) << f.input;
        expect_failure(r.error(), f);
    }
}

TEST(JsonReader, ParsedDocumentKeepsKeyOrderAndTheLastOfARepeatedKey) {
    auto doc = parse_json(R"({"b": 1, "a": -2, "b": 3.5, "c": [true, null, "x"]})");
    ASSERT_TRUE(doc.has_value()) << doc.error().text();
    // `b` keeps the place of its first appearance but takes its last value, 3.5. A document with
    // sorted keys would put `a` first.
    EXPECT_EQ(doc->dump(), R"({"b":3.5,"a":-2,"c":[true,null,"x"]})");
    // The number type must survive parsing, because integer forms refuse floating point values
    // when the document is read later.
    EXPECT_TRUE((*doc)["a"].is_number_integer());
}

TEST(JsonReader, DocumentErrorsHaveAPathButNoPlace) {
    auto doc = parse_json(R"({"id": "a", "polar": 1, "track": [[1, 2, 3]], "why": null})");
    ASSERT_TRUE(doc.has_value());
    auto r = read_json_value(*doc, boat_record());
    ASSERT_FALSE(r.has_value());
    // Read from text, the surplus third value would be "trailing characters"; a parsed document
    // has its whole length at hand, so the message tells the length of 3 instead.
    EXPECT_EQ(r.error().text(), "track[0]: invalid length 3, expected fewer elements in array");
    // Lines in text start at 1, so 0 marks an error without a place.
    EXPECT_EQ(r.error().line, 0u);

    // These messages match those for text, less the line and column. Each row is `data`, since any
    // syntax error would already have stopped parse_json.
    const Failure table[] = {
        {R"({"lat": 1})", kData, "missing field `lon`"},
        {R"({"lat": 1, "lon": 2, "x": 0})", kData, "unknown field `x`, expected `lat` or `lon`"},
        {R"({"lat": "1", "lon": 2})", kData, R"(lat: invalid type: string "1", expected f64)"},
        {"[1]", kData, "invalid length 1, expected struct Position with 2 elements"},
        {"null", kData, "invalid type: null, expected struct Position"},
    };
    for (const Failure& f : table) {
        auto d = parse_json(f.input);
        ASSERT_TRUE(d.has_value()) << f.input;
        auto e = read_json_value(*d, position_record());
        ASSERT_FALSE(e.has_value()) << f.input;
        expect_failure(e.error(), f);
    }
    // 4.0e0 equals 4, but the parsed document remembers that it was written as floating point, so
    // the integer form refuses it just as it does from text.
    auto ok = read_json_value(*parse_json(R"({"id": "b", "polar": 4.0e0})"), boat_record());
    ASSERT_FALSE(ok.has_value());
    EXPECT_EQ(ok.error().text(), "polar: invalid type: floating point `4.0`, expected u32");
}

TEST(JsonReader, ErrorChainPutsThePathAboveTheMessage) {
    auto r = read_json(R"({"id":"a","polar":-4})", boat_record());
    ASSERT_FALSE(r.has_value());
    // The path becomes a layer of its own between the added context and the message, while line
    // and column stay with the message.
    EXPECT_EQ(r.error().to_error().context("parsing boats.json").chain(),
              "parsing boats.json: polar: invalid value: integer `-4`, expected u32 at line 1 column 20");
    auto top = read_json("{}", position_record());
    // With an empty path no layer is added, so the chain does not start with a stray colon.
    EXPECT_EQ(top.error().to_error().chain(), "missing field `lat` at line 1 column 2");
}

TEST(JsonReader, NonNullKeyMayBeAbsentButNotNull) {
    struct Holder {
        std::optional<Position> at;
    };
    // The member is an optional, yet non_null makes the form refuse null instead of taking it as
    // empty. An absent key still gives the default, std::nullopt. Compare `weight` in boat_record,
    // where null and absent mean the same.
    static const auto record = Record<Holder>("Holder", UnknownKeys::refuse)
                                   .defaulted("at", &Holder::at, non_null(position_record()), std::nullopt);
    EXPECT_FALSE(read_json("{}", record)->at.has_value());
    EXPECT_EQ(read_json(R"({"at": [1, 2]})", record)->at->lon, 2.0);
    auto r = read_json(R"({"at": null})", record);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "at: invalid type: null, expected struct Position at line 1 column 11");
}

// With no keys to list, the message for an unknown key says that there are no fields. The empty
// object and the empty array are both complete values of such a record.
TEST(JsonReader, RefusingRecordWithoutKeys) {
    struct Empty {};
    static const Record<Empty> record("Empty", UnknownKeys::refuse);
    EXPECT_TRUE(read_json("{}", record).has_value());
    EXPECT_TRUE(read_json("[]", record).has_value());
    auto r = read_json(R"({"a":1})", record);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text(), "unknown field `a`, there are no fields at line 1 column 4");
}

}  // namespace
}  // namespace mrv::json
