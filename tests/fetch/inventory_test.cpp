/*
 * Checks how the two kinds of inventory are read and used to find one message inside a large file.
 * The parsers turn idx text or JSON index lines into entries; the search picks the entry for a
 * variable, level and lead; locate_message then turns that entry into a byte range for the
 * request. The last test covers the address and file name of the inventory, which some models do
 * not have. Tables of cases hold both the accepted inputs and the exact errors.
 */
#include "fetch/inventory.hpp"

#include <gtest/gtest.h>

#include "fetch/cycle.hpp"
#include "fetch/fetch_cases.hpp"
#include "fetch/model.hpp"

namespace mrv::fetch {
namespace {

using testing_support::cycle_0610;

struct ParseCase {
    const char* name;
    std::string text;
    std::string error;  // empty: parses
    // Compared only when the text parses; the error cases leave it at 0.
    std::size_t entries = 0;
};

TEST(ParseIdx, TableOfCases) {
    const ParseCase cases[] = {
        {"two lines", "1:0:d=2026091006:UGRD:10 m above ground:anl:\n2:100:d=2026091006:VGRD:10 m above ground:anl:\n",
         "", 2},
        {"blank lines only", "\n   \n\t\r\n", "idx is empty"},
        {"empty text", "", "idx is empty"},
        {"letters in the offset of line 2", "1:0:d=1:A:l:anl:\n2:12x:d=1:B:l:anl:\n",
         "idx line 2: bad offset 12x: invalid digit in 12x"},
        {"six fields without a trailing colon", "1:0:d=1:UGRD:10 m above ground:anl", "", 1},
        {"five fields", "1:0:d=1:UGRD:10 m above ground", "idx line 1 is malformed: 1:0:d=1:UGRD:10 m above ground"},
        {"a leading space keeps its field",
         " 1:0:d=1:A:l:anl:", "idx line 1: bad message number  1: invalid digit in  1"},
        {"equal offsets", "1:240:d=1:A:l:anl:\n2:240:d=1:B:l:anl:\n", "", 2},
        {"an offset going backwards", "1:240:d=1:A:l:anl:\n2:239:d=1:B:l:anl:\n",
         "idx line 2: offset 239 goes backwards"},
        {"a blank line counted", "1:0:d=1:A:l:anl:\n\n3:x:d=1:B:l:anl:\n",
         "idx line 3: bad offset x: invalid digit in x"},
        {"CR before LF and a plus sign", "+1:0:d=1:A:l:anl:\r\n", "", 1},
        {"a message number beyond 32 bits", "4294967296:0:d=1:A:l:anl:",
         "idx line 1: bad message number 4294967296: "
         "4294967296 is too large (at most 4294967295)"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse_idx(c.text);
        if (c.error.empty()) {
            ASSERT_TRUE(parsed) << parsed.error().chain();
            EXPECT_EQ(parsed->size(), c.entries);
        } else {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error().chain(), c.error);
        }
    }
}

TEST(ParseIdx, ReadsTheFieldsAndIgnoresTheRest) {
    // Fields after the sixth are dropped, and the date loses its "d=" prefix.
    auto parsed = parse_idx("7:1234:d=2026091006:APCP:surface:0-6 hour acc fcst:extra:more  \n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->at(0), (IdxEntry{7, 1234, "2026091006", "APCP", "surface", "0-6 hour acc fcst"}));
}

TEST(ParseIndex, TableOfCases) {
    // The end of a field must fit in 64 bits. 18446744073709551614 plus a length of 1 gives
    // 18446744073709551615, the largest value, and passes; 18446744073709551615 plus 2 would wrap
    // around to 1 and is refused. Offsets must be JSON integers, so 5.0 fails although its value
    // is whole.
    const ParseCase cases[] = {
        {"two lines",
         R"({"param":"10u","levtype":"sfc","step":"6","_offset":0,"_length":10})"
         "\n"
         R"({"param":"10v","levtype":"sfc","step":"6","_offset":10,"_length":10})",
         "", 2},
        {"a blank line counted", "{\"_offset\":0,\"_length\":1}\n\n[1,2]\n", "index line 3 has no _offset"},
        {"a lone brace", "{", "index line 1 is not JSON"},
        {"an offset with a fraction", R"({"_offset":5.0,"_length":1})", "index line 1 has no _offset"},
        {"a negative offset", R"({"_offset":-5,"_length":1})", "index line 1 has no _offset"},
        {"no length", R"({"_offset":5})", "index line 1 has no _length"},
        {"a length of 0", R"({"_offset":5,"_length":0})", "index line 1: an empty field"},
        {"only the offset and the length", "{\"_offset\":5,\"_length\":1}\r\n", "", 1},
        {"blank lines only", "\n \n", "index is empty"},
        {"an end beyond 64 bits", R"({"_offset":18446744073709551615,"_length":2})", "index line 1 has no _length"},
        {"an end just inside 64 bits", R"({"_offset":18446744073709551614,"_length":1})", "", 1},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse_index(c.text);
        if (c.error.empty()) {
            ASSERT_TRUE(parsed) << parsed.error().chain();
            EXPECT_EQ(parsed->size(), c.entries);
        } else {
            ASSERT_FALSE(parsed);
            // The JSON reader's own text follows the not-JSON message as its cause.
            EXPECT_EQ(parsed.error().message(), c.error);
        }
    }
    auto bare = parse_index(R"({"_offset":5,"_length":1})");
    ASSERT_TRUE(bare);
    // Text fields absent from the JSON are left empty instead of failing the line; the offset and
    // the length are the two that must be there.
    EXPECT_EQ(bare->at(0), (IndexEntry{"", "", "", 5, 1}));
    auto not_json = parse_index("{");
    ASSERT_FALSE(not_json);
    EXPECT_NE(not_json.error().cause(), nullptr);
}

// Shorthand for texts known to parse: it dereferences the result without looking at it, so give it
// well-formed lines.
std::vector<IdxEntry> idx(std::string_view text) { return *parse_idx(text); }

TEST(FindIdxMessage, TableOfCases) {
    // The entries hold several candidates for one variable and level, so the forecast text has to
    // decide: UGRD at 10 m appears both as a 6 hour forecast and as an analysis.
    const auto entries =
        idx("1:0:d=1:UGRD:10 m above ground:6 hour fcst:\n"
            "2:10:d=1:APCP:surface:0-6 hour acc fcst:\n"
            "3:20:d=1:PRATE:surface:0-6 hour ave fcst:\n"
            "4:30:d=1:TMP:2 m above ground:3 hour fcst:\n"
            "5:40:d=1:TMP:2 m above ground:anl:\n"
            "6:50:d=1:UGRD:10 m above ground:anl:\n"
            "7:60:d=1:GUST:surface:5 hour fcst:\n"
            "8:70:d=1:GUST:surface:4 hour fcst:\n");
    struct Case {
        const char* name;
        const char* variable;
        const char* level;
        std::uint32_t lead;
        // Position in the entries, counted from 0, not the message number: 5 stands for message 6.
        // Empty when nothing is found.
        std::optional<std::size_t> at;
    };
    // TMP at lead 0 skips the 3 hour forecast at position 3 and takes the analysis at 4. GUST at
    // lead 0 has neither an analysis nor a matching hour, so the first candidate wins, the 5 hour
    // forecast at 6, not the 4 hour one that is nearer to the lead.
    const Case cases[] = {
        {"the lead's forecast", "UGRD", "10 m above ground", 6, 0},
        {"anl at lead 0", "UGRD", "10 m above ground", 0, 5},
        {"the accumulation text", "APCP", "surface", 6, 1},
        {"an average as the only candidate", "PRATE", "surface", 6, 2},
        {"lead 0 without anl: TMP has anl", "TMP", "2 m above ground", 0, 4},
        {"the first candidate when nothing matches", "GUST", "surface", 0, 6},
        {"a level compared exactly", "UGRD", "10 m above Ground", 6, std::nullopt},
        {"a name compared exactly", "ugrd", "10 m above ground", 6, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_idx_message(entries, c.variable, c.level, c.lead), c.at);
    }
}

TEST(LocateMessage, IdxAndIndexRanges) {
    const Model& gfs = gfs_model();
    const FileKey key{&gfs, "0p25", cycle_0610(), 6};
    // Messages 3 and 4 share offset 240. The next greater offset is 401, so both get the range 240
    // to 400; taking just the next line's offset for message 3 would give an end before its start.
    const Inventory inv =
        idx("1:0:d=1:PRMSL:mean sea level:6 hour fcst:\n"
            "2:100:d=1:TCDC:entire atmosphere:6 hour fcst:\n"
            "3:240:d=1:UGRD:10 m above ground:6 hour fcst:\n"
            "4:240:d=1:GUST:surface:6 hour fcst:\n"
            "5:401:d=1:VGRD:10 m above ground:6 hour fcst:\n"
            "6:500:d=1:TMP:2 m above ground:6 hour fcst:\n");
    struct Case {
        const char* name;
        const char* variable;
        std::string result;  // the range text, or the error
        // 0 marks a case that must fail, which works because the messages in this idx are numbered
        // from 1.
        std::uint32_t msg_num = 0;
    };
    // An idx gives offsets but no lengths, so a range ends one byte before the next greater
    // offset: PRMSL at 0 followed by 100 gives 0-99. The last message has nothing after it and its
    // range stays open, as in "bytes=500-". Variable keys match in either letter case.
    const Case cases[] = {
        {"a middle message", "prmsl", "bytes=0-99", 1},
        {"key in capitals", "UGRD10", "bytes=240-400", 3},
        // Two messages at one offset end where the next greater offset begins.
        {"a shared offset", "gust", "bytes=240-400", 4},
        {"the last message runs to the end", "tmp2", "bytes=500-", 6},
        {"a key the model lacks", "wind", "gfs has no wind"},
        {"a variable missing from the idx", "prate", "PRATE:surface is not in the idx of gfs 2026-09-10T06Z 0p25 f006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto range = locate_message(inv, key, c.variable);
        if (c.msg_num == 0) {
            ASSERT_FALSE(range);
            EXPECT_EQ(range.error().chain(), c.result);
        } else {
            ASSERT_TRUE(range) << range.error().chain();
            EXPECT_EQ(range_header(*range), c.result);
            EXPECT_EQ(range->msg_num, c.msg_num);
        }
    }

    const Model& ifs = *model_by_id("ecmwf-ifs");
    const FileKey ikey{&ifs, "0p25", cycle_0610(), 6};
    // The first line has the right param on pressure levels and must be passed over. The second is
    // taken although its step is 3 and the key asks for lead 6, so the step does not take part in
    // the match.
    const Inventory index = *parse_index(
        "{\"param\":\"10u\",\"levtype\":\"pl\",\"_offset\":0,\"_length\":100}\n"
        "{\"param\":\"10u\",\"levtype\":\"sfc\",\"step\":\"3\",\"_offset\":100,\"_length\":50}\n");
    auto r = locate_message(index, ikey, "ugrd10");
    ASSERT_TRUE(r);
    // An index gives the length, so the end is 100 + 50 - 1 = 149, counted inclusively. The
    // message number is the line's position counted from 1, here 2.
    EXPECT_EQ(*r, (MessageRange{100, 149, 2}));
    auto missing = locate_message(index, ikey, "prmsl");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().chain(), "msl is not in the index of ecmwf-ifs 2026-09-10T06Z 0p25 f006");
}

TEST(InventoryUrl, PerModel) {
    struct Case {
        const char* model;
        const char* product;
        std::optional<std::string> url;
        std::optional<std::string> name;
    };
    // The idx name is the data file's name with .idx added, while the ECMWF index replaces the
    // .grib2 ending. Models without an inventory give an empty optional for both the address and
    // the name, not an error.
    const Case cases[] = {
        {"gfs", "0p25", "gfs.20260910/06/atmos/gfs.t06z.pgrb2.0p25.f009.idx", "gfs.t06z.pgrb2.0p25.f009.idx"},
        {"ecmwf-ifs", "0p25", "20260910/06z/ifs/0p25/oper/20260910060000-9h-oper-fc.index",
         "20260910060000-9h-oper-fc.index"},
        {"gdps", "0p15", std::nullopt, std::nullopt},
        {"icon-eu", "0p0625", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const FileKey key{model_by_id(c.model), c.product, cycle_0610(), 9};
        EXPECT_EQ(inventory_url(key), c.url);
        EXPECT_EQ(inventory_file_name(key), c.name);
    }
}

}  // namespace
}  // namespace mrv::fetch
