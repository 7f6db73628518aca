/*
 * Checks how the race list's JSON text becomes entries, and the path where the list is kept. Text
 * that is not an array is an error, whereas an unusable time or data value costs only that field.
 * The field tables splice one JSON value into a fixed entry, so their rows differ in a single
 * thing.
 */
#include "fetch/race_list_file.hpp"

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace mrv::fetch {
namespace {

using std::chrono::milliseconds;

Instant at_millis(std::int64_t ms) { return Instant{milliseconds{ms}}; }

TEST(RaceListFile, PathUnderTheDirectory) {
    EXPECT_EQ(race_list_path("/data"), std::filesystem::path("/data") / "races" / "list.json");
}

TEST(RaceListFile, WholeListCases) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> error;  // the whole chain's start
        std::size_t entries;
    };
    // Elements without a usable rid are dropped, so the mixed row keeps 1 of 3. It becomes an
    // error only when there are elements and none is usable, which is why "[]" parses to 0
    // entries; the download is what refuses an empty list.
    const Case cases[] = {
        {"empty array", "[]", std::nullopt, 0},
        {"object at the top", R"({"list":[{"rid":"1_1"}]})", "the race list is not a JSON array: ", 0},
        {"trailing line break", "[{\"rid\":\"1_1\"}]\n", std::nullopt, 1},
        {"trailing character", "[{\"rid\":\"1_1\"}]x", "the race list is not a JSON array: ", 0},
        {"empty input", "", "the race list is not a JSON array: ", 0},
        {"rid 7", R"([{"rid":7}])", std::nullopt, 1},
        {"rid 7.5", R"([{"rid":7.5}])", "the race list's entries have no `rid`", 0},
        {"mixed elements", R"([{"rid":"a_1"},3,{"name":"x"}])", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_race_list(c.text);
        if (c.error) {
            ASSERT_FALSE(parsed);
            EXPECT_TRUE(parsed.error().chain().starts_with(*c.error)) << parsed.error().chain();
        } else {
            ASSERT_TRUE(parsed) << parsed.error().chain();
            EXPECT_EQ(parsed->size(), c.entries);
        }
    }
}

// Numbers are accepted where text is expected and become their digits. A whole number is needed
// for a rid, as 7.5 is refused above.
TEST(RaceListFile, RidNumberIsItsText) {
    const auto parsed = parse_race_list(R"([{"rid":7,"name":12}])");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->at(0).rid, "7");
    EXPECT_EQ(parsed->at(0).name, "12");
}

TEST(RaceListFile, TimeCases) {
    struct Case {
        const char* name;
        const char* end;  // the value of `end` as JSON
        std::optional<Instant> expected;
    };
    // As a JSON number a time has to be an integer, so 1789000000000.0 gives none. As text it is
    // trimmed and its fraction is dropped, so both .0 and .9 give 1789000000000 ms. A value too
    // large for the calendar, such as 1e300, gives no time instead of overflowing.
    const Case cases[] = {
        {"integer", "1789000000000", at_millis(1'789'000'000'000)},
        {"digits as text", "\"1789000000000\"", at_millis(1'789'000'000'000)},
        {"text with blanks", "\" 1789000000000 \"", at_millis(1'789'000'000'000)},
        {".0 as a number", "1789000000000.0", std::nullopt},
        {".0 as text", "\"1789000000000.0\"", at_millis(1'789'000'000'000)},
        {"fraction in text dropped", "\"1789000000000.9\"", at_millis(1'789'000'000'000)},
        {"minus one", "-1", at_millis(-1)},
        {"NaN gives no time", "\"NaN\"", std::nullopt},
        {"not a number", "\"soon\"", std::nullopt},
        {"beyond the calendar", "\"1e300\"", std::nullopt},
        {"true", "true", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_race_list(std::string(R"([{"rid":"1_1","start":-1,"end":)") + c.end + "}]");
        ASSERT_TRUE(parsed) << parsed.error().chain();
        EXPECT_EQ(parsed->at(0).end, c.expected);
        // The start is the same in each row and has to survive, which shows that a bad end does
        // not spoil the field beside it.
        EXPECT_EQ(parsed->at(0).start, at_millis(-1));
    }
}

TEST(RaceListFile, DataCases) {
    struct Case {
        const char* name;
        const char* data;
        bool has_data;
    };
    // Only text that is not blank counts as data, so a bare object does not, though the same
    // object inside quotes does. In the blank row the JSON escape \n is read as a line break,
    // which leaves nothing but whitespace.
    const Case cases[] = {
        {"a leg as text", "\"{}\"", true},
        {"blank text", "\"  \\n \"", false},
        {"an object", "{}", false},
        {"null", "null", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_race_list(std::string(R"([{"rid":"1_1","data":)") + c.data + "}]");
        ASSERT_TRUE(parsed) << parsed.error().chain();
        EXPECT_EQ(parsed->at(0).has_data, c.has_data);
    }
}

}  // namespace
}  // namespace mrv::fetch
