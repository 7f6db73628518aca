/*
 * Gives JSON text to the closure reader and checks either the records that come out or the error.
 * Accepted text is compared field by field, refused text by a fragment of the error chain. The
 * tests settle first whether the read succeeded, and only then touch the value or the error, as
 * just one of the two exists.
 */
#include "land/closures.hpp"

#include <gtest/gtest.h>

namespace mrv::land {
namespace {

TEST(ReadClosures, ReadsTheRecordsInEitherForm) {
    // A record can be an object or an array of name, polygon and source in that order. The source
    // may be missing or null, and both end as nullopt. Points are longitude first, so `[1e1, -5]`
    // is longitude 10 and latitude -5.
    auto closures = read_closures(R"(
        [{"name": "Suez Canal", "polygon": [[32.29, 30.58], [32.34, 30.58], [32.34, 30.62]],
          "source": "drawn by hand", "note": "an extra key is ignored"},
         {"name": "Panama Canal", "polygon": [[-79.7, 9.03], [-79.6, 9.07]]},
         {"name": "Nowhere", "polygon": [], "source": null},
         ["Kiel", [[9.1, 54.3], [1e1, -5]], "by array"],
         ["Corinth", [[22.9, 37.9]]]]  )");
    ASSERT_TRUE(closures) << closures.error().chain();
    ASSERT_EQ(closures->size(), 5u);
    const Closure& suez = (*closures)[0];
    EXPECT_EQ(suez.name, "Suez Canal");
    ASSERT_EQ(suez.polygon.size(), 3u);
    EXPECT_EQ(suez.polygon[1].lon, 32.34);
    EXPECT_EQ(suez.polygon[1].lat, 30.58);
    EXPECT_EQ(suez.source, "drawn by hand");
    EXPECT_EQ((*closures)[1].source, std::nullopt);
    EXPECT_TRUE((*closures)[2].polygon.empty());
    EXPECT_EQ((*closures)[2].source, std::nullopt);
    EXPECT_EQ((*closures)[3].name, "Kiel");
    EXPECT_EQ((*closures)[3].polygon[1].lon, 10.0);
    EXPECT_EQ((*closures)[3].polygon[1].lat, -5.0);
    EXPECT_EQ((*closures)[3].source, "by array");
    EXPECT_EQ((*closures)[4].source, std::nullopt);
}

TEST(ReadClosures, AnEmptyArrayIsNoClosures) {
    auto closures = read_closures(" [ ] \n");
    ASSERT_TRUE(closures) << closures.error().chain();
    EXPECT_TRUE(closures->empty());
}

TEST(ReadClosures, RefusesWhatIsNotAnArrayOfClosures) {
    // The second string is a fragment to look for in the chain. `[0].polygon[0]` in it leads to
    // the first point of the first record.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"([{"name": "A", "polygon": [[1, 2, 3]]}])", "[0].polygon[0]: trailing characters"},
        {R"([{"name": "A", "polygon": [[1]]}])", "[0].polygon[0]: invalid length 1"},
        {R"([{"name": "A", "polygon": [["1", "2"]]}])", "invalid type"},
        {R"([{"name": "A"}])", "missing field `polygon`"},
        {R"([{"polygon": []}])", "missing field `name`"},
        {R"([{"name": "A", "name": "B", "polygon": []}])", "duplicate field `name`"},
        {R"([["A"]])", "invalid length 1"},
        {R"({"name": "A", "polygon": []})", "invalid type"},
        {"[] x", "trailing characters"},
        {"", "EOF"},
    };
    for (const auto& [text, part] : cases) {
        auto closures = read_closures(text);
        ASSERT_FALSE(closures) << text;
        EXPECT_NE(closures.error().chain().find(part), std::string::npos)
            << text << " gave " << closures.error().chain();
    }
}

}  // namespace
}  // namespace mrv::land
