// The save endpoint's checks and its write: a bare file name, the dialog's filter, a local path,
// and a replacement that leaves the former file whole when the write fails.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/saving.hpp"
#include "home_files.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

using test_support::TempDir;

// Calls the saving functions directly, with no program or dialog running. The first three tests
// are tables over the pure checks, where an empty optional means refused or nothing to offer. The
// others run replace_file on real folders and judge it by what is left on disk: the content, the
// permissions and the number of entries, which would betray a forgotten temporary file.
TEST(Saving, TakesABareFileNameOnly) {
    struct Case {
        std::string name;
        std::optional<std::string> bare;
    };
    // Blanks are cut from the ends but kept inside, and the dot names are judged after the cut: "
    // .. " becomes ".." and is refused, while ".hidden" passes.
    const std::vector<Case> cases{
        {"route.gpx", "route.gpx"}, {" route.gpx ", "route.gpx"}, {"\troute one.gpx\n", "route one.gpx"},
        {".hidden", ".hidden"},     {"../a.gpx", std::nullopt},   {"a/b.gpx", std::nullopt},
        {"a/", std::nullopt},       {"a\\b", std::nullopt},       {"C:x", std::nullopt},
        {"", std::nullopt},         {"   ", std::nullopt},        {".", std::nullopt},
        {"..", std::nullopt},       {" .. ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bare_file_name(c.name), c.bare);
    }
}

TEST(Saving, OffersOneFilterForAnExtension) {
    struct Case {
        std::string name;
        std::optional<std::string> extension;
    };
    // The last dot decides, so "route.v2.kml" gives "kml". A name that has nothing before or after
    // its dot gives no extension.
    const std::vector<Case> cases{
        {"route.gpx", "gpx"},   {"route.v2.kml", "kml"},  {"route", std::nullopt},
        {".gpx", std::nullopt}, {"route.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filter_extension(c.name), c.extension);
    }
}

TEST(Saving, TakesLocalFileAddressesOnly) {
    struct Case {
        std::string location;
        std::optional<std::string> path;
    };
    // The host "localhost" counts as local, any other named host does not, and escapes are
    // decoded: "a%20b" becomes "a b".
    const std::vector<Case> cases{
        {"file:///home/u/Downloads/route.gpx", "/home/u/Downloads/route.gpx"},
        {"file://localhost/tmp/a%20b.gpx", "/tmp/a b.gpx"},
        {"file://server/share/a.gpx", std::nullopt},
        {"sftp://host/a.gpx", std::nullopt},
        {"not an address", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const auto path = local_path(c.location);
        EXPECT_EQ(path ? std::optional(path->string()) : std::nullopt, c.path);
    }
}

TEST(Saving, ReplacesAFileWholeAndLeavesNothingBeside) {
    const TempDir dir;
    const fs::path target = dir.path() / "route.gpx";
    write_bytes(target, "former");
    // Mode 0640 is set by hand so that a replacement has to carry it over from the former file.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(replace_file(target, "new content"));
    EXPECT_EQ(read_bytes(target), "new content");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(replace_file(dir.path() / "new.gpx", ""));
    EXPECT_EQ(read_bytes(dir.path() / "new.gpx"), "");
    // The two entries are route.gpx and new.gpx; a leftover temporary file would make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// In a child process with a file-size limit (its signal ignored), so that the write fails midway.
TEST(Saving, AFailedWriteLeavesTheFormerFileWhole) {
    const TempDir dir;
    const fs::path target = dir.path() / "route.gpx";
    write_bytes(target, "the former route");
    // The limit set below cannot be raised again by an ordinary process, so it is confined to a
    // child that ends at once.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The 100,000 bytes to be written go well past 4096, so the file can be begun but not
        // finished.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto written = replace_file(target, std::string(100'000, 'x'));
        const bool named = !written && written.error().chain().find("File too large") != std::string::npos;
        ::_exit(named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, hence WIFEXITED first. Code 0 means that
    // replace_file failed and gave the size as the reason.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_bytes(target), "the former route");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Saving, AFolderThatCannotBeWrittenIsAnError) {
    // No folder can be made under /proc, even by root, so this fails whoever runs the tests.
    auto written = replace_file("/proc/no-such-folder/route.gpx", "x");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().chain().find("os error"), std::string::npos);
}

}  // namespace
}  // namespace mrv::app::test
