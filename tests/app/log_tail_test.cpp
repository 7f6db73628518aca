// The log's tail: which files are read, how their lines are split, and the tail across files.
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/log_tail.hpp"
#include "home_files.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

using test_support::TempDir;

// Checks log_tail, which gathers the last lines of the daily log files in a folder. A table writes
// files into a fresh folder and compares the returned text and line count; two further tests cover
// the limit of 3000 lines across days and a folder that cannot be listed. The helper numbers its
// lines from 1 and lets the caller choose the line ending, so that both kinds can be mixed in one
// tail.
std::string numbered_lines(const std::string& tag, int count, const std::string& end = "\n") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += fmt::format("{} line {}{}", tag, i, end);
    return text;
}

struct TailCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // name, content ("/" ending: a folder)
    std::string text;  // the tail; empty: none
    std::size_t lines = 0;
};

TEST(LogTail, ReadsTheDailyFilesOnlyAndSplitsTheirLines) {
    // Long enough that the line must be put together from several blocks; losing a piece at a
    // block's edge would change the text.
    const std::string long_line(200'000, 'x');
    const std::vector<TailCase> cases{
        {"no file", {}, "", 0},
        {"an empty file", {{"marovane.2026-12-14.log", ""}}, "", 0},
        {"CR LF ends", {{"marovane.2026-12-14.log", "a\r\nb\r\n"}}, "a\nb\n", 2},
        {"a final line feed makes no empty line", {{"marovane.2026-12-14.log", "a\nb\n"}}, "a\nb\n", 2},
        {"a last line without a line feed counts", {{"marovane.2026-12-14.log", "a\nb"}}, "a\nb\n", 2},
        {"a carriage return not before a line feed stays",
         {{"marovane.2026-12-14.log", "a\rb\nc\r"}},
         "a\rb\nc\r\n",
         2},
        {"a line feed alone is an empty line", {{"marovane.2026-12-14.log", "\n"}}, "\n", 1},
        {"invalid UTF-8 is replaced",
         {{"marovane.2026-12-14.log",
           "a\xff"
           "b\n"}},
         "a\xef\xbf\xbd"
         "b\n",
         1},
        {"a day's file with a further extension is not read",
         {{"marovane.2026-12-14.log.1", "old\n"}, {"marovane.2026-12-15.log", "new\n"}},
         "new\n",
         1},
        {"a folder named like a log is not read",
         {{"marovane.2026-12-13.log/", ""}, {"marovane.2026-12-15.log", "new\n"}},
         "new\n",
         1},
        {"other names are not read", {{"other.log", "x\n"}, {"marovane.txt", "y\n"}}, "", 0},
        {"a line longer than a block",
         {{"marovane.2026-12-14.log", "a\n" + long_line + "\nb\n"}},
         "a\n" + long_line + "\nb\n",
         3},
    };
    for (const TailCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, or files of earlier cases would join the tail.
        const TempDir dir;
        for (const auto& [name, content] : c.files) {
            if (name.ends_with('/')) fs::create_directories(dir.path() / name);
            else write_bytes(dir.path() / name, content);
        }
        auto tail = log_tail(dir.path());
        // Finding no log lines is a success that holds no tail, not an error, so this must pass
        // for the empty cases too.
        ASSERT_TRUE(tail) << tail.error().chain();
        // An empty text in the table stands for no tail at all, not for a tail of zero lines.
        const std::optional<LogTail> expected =
            c.text.empty() ? std::nullopt : std::optional<LogTail>(LogTail{c.text, c.lines});
        EXPECT_EQ(*tail, expected);
    }
}

TEST(LogTail, TakesTheLast3000LinesAcrossTwoDays) {
    const TempDir dir;
    write_bytes(dir.path() / "marovane.2026-12-14.log", numbered_lines("old", 2000, "\r\n"));
    write_bytes(dir.path() / "marovane.2026-12-15.log", numbered_lines("new", 2000));
    auto tail = log_tail(dir.path());
    ASSERT_TRUE(tail);
    std::string expected;
    // Of 4000 lines the last 3000 are wanted: all 2000 of the newer day and 1000 of the older,
    // which start at 1001. They were written with CR LF but are expected with a line feed alone.
    for (int i = 1001; i <= 2000; ++i) expected += fmt::format("old line {}\n", i);
    expected += numbered_lines("new", 2000);
    EXPECT_EQ(*tail, std::optional<LogTail>(LogTail{expected, 3000}));
}

TEST(LogTail, AFolderThatCannotBeListedIsAnError) {
    const TempDir dir;
    auto tail = log_tail(dir.path() / "missing");
    ASSERT_FALSE(tail);
    // On Linux error 2 is "no such file or directory". A missing folder must stay distinct from an
    // empty one, which gives no tail and no error.
    EXPECT_NE(tail.error().chain().find("os error 2"), std::string::npos) << tail.error().chain();
}

}  // namespace
}  // namespace mrv::app::test
