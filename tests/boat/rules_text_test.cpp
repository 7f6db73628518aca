/*
 * Pins the size bound of rules files from both sides: content past kMaxRulesFileBytes is refused,
 * and a file of exactly that size is read. The first test runs four readers over an endless
 * device, where a reader without the bound would not finish.
 */
#include "boat/rules_text.hpp"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "boat/boat_index.hpp"
#include "boat/game_rules.hpp"
#include "boat/polar_file.hpp"
#include "boat_fixture.hpp"

namespace mrv::boat {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Every rules file reader, pointed at a device that reports no size and never ends: each
// stops one byte past its bound instead of reading until memory runs out.
TEST(RulesText, ReadsStopAtTheBoundWhateverTheFileReportsItsSizeIs) {
    TempDir dir;
    const fs::path zero = dir.path() / "boats.json";
    // The link is called boats.json because read_boat_index is given a directory and looks for
    // that name in it; the other readers get the link itself.
    fs::create_symlink("/dev/zero", zero);
    const std::string refusal =
        "reading " + zero.string() + ": the file holds more than the 16 MiB a rules file may hold";
    struct Case {
        const char* reader;
        std::function<Result<void>()> read;
    };
    // The readers return different value types. Dropping the value and passing on the error lets
    // one table hold them all.
    auto drop = [](auto r) -> Result<void> {
        if (!r) return fail(std::move(r.error()));
        return {};
    };
    const Case cases[] = {
        {"rules text", [&] { return drop(read_rules_text(zero)); }},
        {"polar file", [&] { return drop(read_polar_file(zero, "imoca")); }},
        {"game rules", [&] { return drop(read_game_rules(zero)); }},
        {"boats index", [&] { return drop(read_boat_index(dir.path())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        auto r = c.read();
        ASSERT_FALSE(r);
        // read_rules_text gives the bare reason, and the other three put the path in front. The
        // std::string makes this a comparison of characters; two const char pointers would compare
        // addresses.
        EXPECT_EQ(r.error().chain(), c.reader == std::string("rules text")
                                         ? "the file holds more than the 16 MiB a rules file may hold"
                                         : refusal);
    }
}

TEST(RulesText, AFileOfExactlyTheBoundIsRead) {
    TempDir dir;
    const fs::path at_bound = dir.path() / "at-bound.json";
    // Spaces alone are not a JSON document, but read_rules_text returns the text without parsing
    // it.
    write_file(at_bound, std::string(kMaxRulesFileBytes, ' '));
    auto text = read_rules_text(at_bound);
    ASSERT_TRUE(text) << text.error().chain();
    EXPECT_EQ(text->size(), kMaxRulesFileBytes);
}

}  // namespace
}  // namespace mrv::boat
