/*
 * Covers the archive on disk: how a file's path follows from its key, how a file is written beside
 * its target and renamed into place, and how old cycles are removed together with their catalogue
 * rows. PruneFixture keeps an archive and a catalogue in one temporary folder, and add writes a
 * file and its matching row. A prune can therefore be checked against both the folders left and
 * the rows left.
 */
#include "fetch/archive.hpp"

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "fetch/fetch_cases.hpp"
#include "support/temp_dir.hpp"

namespace mrv::fetch {
namespace {

namespace fs = std::filesystem;
using mrv::test_support::TempDir;

using testing_support::cycle;

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t value) { return std::vector<std::uint8_t>(n, value); }

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so the caller's comparison fails.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ArchivePath, LayoutAndRelativeText) {
    const fs::path data = "/data";
    const FileKey key{&gfs_model(), "0p25", cycle("2026091012"), 3};
    // The cycle 2026091012 splits into a date folder and an hour folder. The lead is padded to at
    // least three digits, so 3 gives f003 while 1000 gives f1000 uncut.
    EXPECT_EQ(archive_path(data, key), fs::path("/data/archive/gfs/0p25/20260910/12/f003"));
    EXPECT_EQ(archive_path(data, FileKey{&gfs_model(), "0p25", cycle("2026091012"), 1000}).filename(), "f1000");
    EXPECT_EQ(relative_path_text(data, archive_path(data, key) / "UGRD_10m.grb2"),
              "archive/gfs/0p25/20260910/12/f003/UGRD_10m.grb2");
    EXPECT_EQ(relative_path_text("/data/", "/data/x/y.grb2"), "x/y.grb2");
    // A path outside the data directory has no relative form and comes back whole.
    EXPECT_EQ(relative_path_text("/data", "/elsewhere/y.grb2"), "/elsewhere/y.grb2");
    // A relative data directory and an absolute file path under it agree.
    TempDir dir;
    // The working folder belongs to the whole process, so it is put back at the end. The checks in
    // between are EXPECT and not ASSERT, because an early return would skip that.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_EQ(relative_path_text("data", dir.path() / "data" / "archive" / "a.grb2"), "archive/a.grb2");
    EXPECT_EQ(relative_path_text("./data/../data", "data/archive/a.grb2"), "archive/a.grb2");
    fs::current_path(cwd);
}

TEST(WriteArchiveFile, CreatesReplacesAndLeavesNoPartFile) {
    TempDir dir;
    const fs::path target = dir.path() / "archive/gfs/0p25/20260910/12/f003/UGRD_10m.grb2";
    ASSERT_TRUE(write_archive_file(target, bytes(10, 1)));
    EXPECT_EQ(read(target), std::string(10, '\1'));
    // The second content is shorter on purpose: bytes left over from the first ten would show if
    // the file were overwritten in place.
    ASSERT_TRUE(write_archive_file(target, bytes(4, 2)));
    EXPECT_EQ(read(target), std::string(4, '\2'));
    EXPECT_FALSE(fs::exists(target.parent_path() / "UGRD_10m.part"));
    // A bare file name has an empty parent path, which is refused.
    auto no_parent = write_archive_file("UGRD_10m.grb2", bytes(1, 1));
    ASSERT_FALSE(no_parent);
    EXPECT_EQ(no_parent.error().chain(), "path has no parent");
}

TEST(WriteArchiveFile, AFailedRenameLeavesThePartFileBesideTheOldFile) {
    TempDir dir;
    const fs::path folder = dir.path() / "f003";
    const fs::path target = folder / "UGRD_10m.grb2";
    ASSERT_TRUE(write_archive_file(target, bytes(3, 1)));
    // A folder in the target's place cannot be replaced by a file.
    const fs::path blocked = folder / "VGRD_10m.grb2";
    fs::create_directories(blocked / "inside");
    auto failed = write_archive_file(blocked, bytes(5, 2));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message().starts_with("renaming "));
    // The bytes are written before the rename, so when the rename fails they remain under the
    // .part name. That name replaces the .grb2 ending instead of following it.
    EXPECT_TRUE(fs::exists(folder / "VGRD_10m.part"));
    EXPECT_EQ(read(target), std::string(3, '\1'));
}

TEST(WriteArchiveFile, TwoConcurrentWritesOfOneTargetLeaveAWholeFile) {
    TempDir dir;
    const fs::path target = dir.path() / "f000" / "UGRD_10m.grb2";
    // 4 MiB gives the two writes time to overlap, and the rounds repeat the race. Both have the
    // same target and so the same .part name; a mixture of 'a' and 'b' would mean they had shared
    // it.
    const std::size_t size = 4 << 20;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::jthread a([&] { EXPECT_TRUE(write_archive_file(target, bytes(size, 'a'))); });
        std::jthread b([&] { EXPECT_TRUE(write_archive_file(target, bytes(size, 'b'))); });
        // Both threads must be finished before the file is read; the jthread destructors would
        // join only at the end of the round.
        a.join();
        b.join();
        const std::string content = read(target);
        ASSERT_EQ(content.size(), size);
        EXPECT_TRUE(content == std::string(size, 'a') || content == std::string(size, 'b'));
    }
}

struct PruneFixture : ::testing::Test {
    // Declared before catalogue, whose initializer needs its path. Destruction runs the other way,
    // so the database closes before the folder goes.
    TempDir dir;
    Catalogue catalogue = *Catalogue::open(catalogue_path(dir.path()));
    const Model& gfs = gfs_model();

    // A failed ASSERT here returns only from add, and the calling test goes on. The size n is used
    // for both the file and its row.
    void add(Cycle c, std::uint32_t lead, std::string_view variable, std::uint64_t n) {
        const FileKey key{&gfs, "0p25", c, lead};
        const fs::path path = archive_path(dir.path(), key) / (std::string(variable) + ".grb2");
        ASSERT_TRUE(write_archive_file(path, bytes(n, 1)));
        ASSERT_TRUE(catalogue.insert(MessageRow{"gfs",
                                                "0p25",
                                                c,
                                                lead,
                                                std::string(variable),
                                                "10 m above ground",
                                                relative_path_text(dir.path(), path),
                                                n,
                                                "local",
                                                1,
                                                0,
                                                {}}));
    }
    fs::path date_dir(const char* date) { return dir.path() / "archive/gfs/0p25" / date; }
};

TEST_F(PruneFixture, LetsGoOlderCyclesAndTheirEmptyFolders) {
    add(cycle("2026090900"), 0, "UGRD", 10);
    add(cycle("2026090900"), 3, "VGRD", 11);
    add(cycle("2026091000"), 0, "UGRD", 12);
    add(cycle("2026091006"), 0, "UGRD", 13);
    add(cycle("2026091012"), 0, "UGRD", 14);
    // An hour folder already deleted by hand is still counted.
    fs::remove_all(date_dir("20260910") / "06");
    // A date folder holding only .DS_Store goes with it; one with another file stays.
    fs::create_directories(date_dir("20260801"));
    std::ofstream(date_dir("20260801") / ".DS_Store") << "x";
    fs::create_directories(date_dir("20260802"));
    std::ofstream(date_dir("20260802") / "notes.txt") << "x";

    auto counts = prune_before(dir.path(), catalogue, gfs, cycle("2026091012"));
    ASSERT_TRUE(counts) << counts.error().chain();
    // Three cycles lie before the limit, with four rows of 10 + 11 + 12 + 13 = 46 bytes. The 06
    // cycle counts although its folder was already gone, because the numbers come from the
    // catalogue.
    EXPECT_EQ(*counts, (PruneCounts{3, 4, 46}));
    EXPECT_FALSE(fs::exists(date_dir("20260909")));
    // The limit itself is kept, and its hour folder keeps the date folder alive while the 00
    // folder beside it goes.
    EXPECT_TRUE(fs::exists(date_dir("20260910") / "12"));
    EXPECT_FALSE(fs::exists(date_dir("20260910") / "00"));
    EXPECT_FALSE(fs::exists(date_dir("20260801")));
    EXPECT_TRUE(fs::exists(date_dir("20260802")));
    auto left = catalogue.cycles("gfs", "0p25");
    ASSERT_TRUE(left);
    EXPECT_EQ(*left, std::vector<Cycle>{cycle("2026091012")});
}

TEST_F(PruneFixture, NothingCataloguedNothingCreated) {
    auto counts = prune_before(dir.path(), catalogue, *model_by_id("icon-eu"), cycle("2026091012"));
    ASSERT_TRUE(counts);
    // A model with no rows gives zero counts and no error.
    EXPECT_EQ(*counts, PruneCounts{});
}

TEST(RemoveDirIfEmpty, Cases) {
    TempDir dir;
    // True does not mean that a folder was removed: a missing folder and one with content also
    // give true, and the latter is left alone.
    EXPECT_TRUE(remove_dir_if_empty(dir.path() / "missing"));
    fs::create_directories(dir.path() / "a" / "sub");
    EXPECT_TRUE(remove_dir_if_empty(dir.path() / "a"));
    EXPECT_TRUE(fs::exists(dir.path() / "a"));
    fs::create_directories(dir.path() / "b");
    EXPECT_TRUE(remove_dir_if_empty(dir.path() / "b"));
    EXPECT_FALSE(fs::exists(dir.path() / "b"));
}

}  // namespace
}  // namespace mrv::fetch
