// The install hash and the install of the page, the rules and the land into the data folder.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/gzip_inflate.hpp"
#include "app/install.hpp"
#include "app/tree_hash.hpp"
#include "home_files.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

using test_support::TempDir;

// Checks how the page, rules and land trees are hashed into a folder name and installed under
// "app" in the data folder. The helpers build small trees in memory; the hash tests feed a
// SipHasher13 by hand and compare, while the install tests run install_trees on a temporary folder
// and look at what is on disk. A folder counts as installed when its marker files exist,
// web/index.html and rules/boats.json, plus the land index when one is given. Several tests spoil,
// interrupt or race an install and then check that one complete folder remains.
TreeEntry file(std::string path, std::string_view contents) {
    return TreeEntry{.path = std::move(path), .is_dir = false, .contents = contents, .entries = {}};
}
// Entries carry their path from the root of the tree, not from their parent: the file in "assets"
// is "assets/a.js". The root itself has an empty path.
TreeEntry folder(std::string path, std::vector<TreeEntry> entries) {
    return TreeEntry{.path = std::move(path), .is_dir = true, .contents = {}, .entries = std::move(entries)};
}

TEST(InstallHash, KnownFeeds) {
    // A page of index.html holding abc beside an empty rules tree.
    const TreeEntry page = folder("", {file("index.html", "abc")});
    const TreeEntry empty = folder("", {});
    // The literal pins the whole scheme. A change in what is hashed, or in which order, changes
    // the folder name of an otherwise equal build and shows up here.
    EXPECT_EQ(install_folder_name("1.3.2", install_hash(page, empty)), "1.3.2-632c37af4a4acf5e");

    // "data/README.md" feeds its two components, then 10 rotated right by 2.
    SipHasher13 by_path;
    path_hash("data/README.md", by_path);
    SipHasher13 by_hand;
    by_hand.write("data");
    by_hand.write("README.md");
    // 10 is 1010 in binary. Rotated right by 2, its low bits 10 move to the top and give 2^63, and
    // the upper bits 10 move down and give 2. The 10 fits the component lengths 4 and 9: 4 rotated
    // right by 2 is 1, and 1 + 9 is 10.
    by_hand.write_u64((std::uint64_t{1} << 63) + 2);
    EXPECT_EQ(by_path.finish(), by_hand.finish());

    // Empty components and "." after a separator feed nothing; "." at the start does.
    struct Same {
        std::string a;
        std::string b;
        bool equal;
    };
    // The last pair shows that the boundary between components counts: "ab" and "a/b" hold the
    // same letters but must differ.
    for (const Same& s : std::vector<Same>{{"a//b", "a/b", true},
                                           {"a/./b", "a/b", true},
                                           {"a\\b", "a/b", true},
                                           {"./a", "a", false},
                                           {"ab", "a/b", false}}) {
        SCOPED_TRACE(s.a + " and " + s.b);
        SipHasher13 x;
        SipHasher13 y;
        path_hash(s.a, x);
        path_hash(s.b, y);
        // Comparing the equality with the flag lets one check serve both the pairs that must match
        // and those that must not.
        EXPECT_EQ(x.finish() == y.finish(), s.equal);
    }

    // An empty tree feeds nothing; one empty file its path and eight zero bytes; directories
    // come after the files whatever their order.
    SipHasher13 nothing;
    EXPECT_EQ(install_hash(empty, empty), nothing.finish());
    SipHasher13 one;
    path_hash("e", one);
    // This is the file's length as a 64-bit number. The contents would follow it, and an empty
    // file has none.
    one.write_u64(0);
    EXPECT_EQ(install_hash(folder("", {file("e", "")}), empty), one.finish());
    // The folder is listed before the file on purpose: the expected feed below still starts with
    // "b" and only then goes down into "a". For a file the order is path, length, contents.
    const TreeEntry dir_first = folder("", {folder("a", {file("a/x", "1")}), file("b", "2")});
    SipHasher13 files_first;
    path_hash("b", files_first);
    files_first.write_u64(1);
    files_first.write("2");
    path_hash("a/x", files_first);
    files_first.write_u64(1);
    files_first.write("1");
    EXPECT_EQ(install_hash(dir_first, empty), files_first.finish());

    // The hash is written with its leading zeros.
    EXPECT_EQ(install_folder_name("1.3.2", 0xabc), "1.3.2-0000000000000abc");
}

TEST(InstallHash, TheBuildCarriesTheRules) {
    const TreeEntry& rules = packaged_rules();
    std::vector<std::string> names;
    for (const TreeEntry& entry : rules.entries) names.push_back(entry.path);
    EXPECT_EQ(names, (std::vector<std::string>{"README.md", "boats", "boats.json", "game", "land"}));
    const std::string on_disk = read_bytes(fs::path(MRV_SOURCE_DIR) / "rules" / "boats.json");
    // Positions 1 and 2 follow from the order of names checked above, where "boats" sorts before
    // "boats.json". The comparison reads the source tree, so it must be there when the test runs.
    EXPECT_EQ(rules.entries[2].contents, on_disk);
    // Adding or removing an entry in the boats folder means changing this count.
    EXPECT_EQ(rules.entries[1].entries.size(), 16u);
}

// The smallest trees that make a complete install: both markers, and in each tree one file in a
// subfolder, so that creating nested folders is covered too.
struct Trees {
    TreeEntry page = folder("", {folder("assets", {file("assets/a.js", "js")}), file("index.html", "<html>")});
    TreeEntry rules =
        folder("", {file("README.md", "r"), folder("boats", {file("boats/b.json", "{}")}), file("boats.json", "[]")});
};

TEST(Install, WritesOnceAndRewritesAFolderMissingAMarker) {
    TempDir dir("mrv-install");
    const Trees t;
    auto first = install_trees(dir.path(), "1.3.2", t.page, t.rules);
    ASSERT_TRUE(first) << first.error().chain();
    const fs::path installed = first->web.parent_path();
    EXPECT_EQ(read_bytes(first->web / "assets" / "a.js"), "js");
    EXPECT_EQ(read_bytes(first->rules / "boats" / "b.json"), "{}");
    // The state holds the time of the last change, so a second install that rewrote the same bytes
    // would normally still show as a difference.
    const auto state = tree_state(dir.path());
    auto second = install_trees(dir.path(), "1.3.2", t.page, t.rules);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->web, first->web);
    EXPECT_EQ(tree_state(dir.path()), state);

    struct Case {
        std::string name;
        std::function<void()> spoil;
    };
    const std::vector<Case> cases = {
        {"index.html deleted", [&] { fs::remove(installed / "web" / "index.html"); }},
        {"a directory named index.html",
         [&] {
             // A marker has to be a regular file. The folder inside makes this one non-empty, so
             // removing it as a single entry would fail and the rewrite must clear it recursively.
             fs::remove(installed / "web" / "index.html");
             fs::create_directories(installed / "web" / "index.html" / "x");
         }},
        {"boats.json deleted", [&] { fs::remove(installed / "rules" / "boats.json"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stray file as a probe: it survives if only the missing marker is put back, and goes if
        // the whole folder is replaced. The cases share one install, so each relies on the one
        // before having repaired it.
        write_bytes(installed / "web" / "edited.txt", "an edit");
        c.spoil();
        auto again = install_trees(dir.path(), "1.3.2", t.page, t.rules);
        ASSERT_TRUE(again) << again.error().chain();
        EXPECT_EQ(read_bytes(installed / "web" / "index.html"), "<html>");
        EXPECT_EQ(read_bytes(installed / "rules" / "boats.json"), "[]");
        EXPECT_FALSE(fs::exists(installed / "web" / "edited.txt")) << "the whole folder is rewritten";
        // A default-constructed iterator is the end, so the distance is the number of entries. One
        // means that no temporary folder stayed beside the installed one.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "app"), fs::directory_iterator()), 1);
    }
}

TEST(Install, AStartStoppedMidwayLeavesNothingThatLooksCompleteAndTheNextFinishes) {
    const Trees t;
    for (int stop_after = 1; stop_after <= 4; ++stop_after) {
        SCOPED_TRACE(stop_after);
        TempDir dir("mrv-install");
        int written = 0;
        // Returning false stops the install. With stop_after 1 the first call does so; with 4,
        // three calls pass and the fourth stops it. The trees hold five files, and the install
        // must fail at each of these points.
        auto stopped = install_trees(dir.path(), "1.3.2", t.page, t.rules,
                                     [&](const fs::path&) { return ++written < stop_after; });
        ASSERT_FALSE(stopped);
        const fs::path folder = dir.path() / "app" / install_folder_name("1.3.2", install_hash(t.page, t.rules));
        // A remaining folder is allowed here, but not one with both markers, since the next start
        // would take it as complete.
        EXPECT_FALSE(fs::exists(folder / "web" / "index.html") && fs::exists(folder / "rules" / "boats.json"));
        auto finished = install_trees(dir.path(), "1.3.2", t.page, t.rules);
        ASSERT_TRUE(finished) << finished.error().chain();
        EXPECT_EQ(read_bytes(finished->web / "index.html"), "<html>");
        EXPECT_EQ(read_bytes(finished->rules / "boats" / "b.json"), "{}");
        // Only the finished folder is left.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "app"), fs::directory_iterator()), 1);
    }
}

TEST(Install, AFolderAnotherCopyFinishedFirstIsUsed) {
    TempDir dir("mrv-install");
    const Trees t;
    const fs::path folder = dir.path() / "app" / install_folder_name("1.3.2", install_hash(t.page, t.rules));
    bool other_copy_done = false;
    // While this copy extracts, another one completes the folder.
    auto installed = install_trees(dir.path(), "1.3.2", t.page, t.rules, [&](const fs::path&) {
        // The flag makes the first call write the other copy's folder and later calls leave it
        // alone. Both markers are written, so the folder is complete by the time this copy wants
        // to put its own in place.
        if (!other_copy_done) {
            write_bytes(folder / "web" / "index.html", "the other copy's");
            write_bytes(folder / "rules" / "boats.json", "[]");
            other_copy_done = true;
        }
        return true;
    });
    ASSERT_TRUE(installed) << installed.error().chain();
    EXPECT_EQ(installed->web, folder / "web");
    // The differing text tells whose page was kept; with equal bytes an overwrite would go
    // unnoticed.
    EXPECT_EQ(read_bytes(folder / "web" / "index.html"), "the other copy's") << "its folder is left as it is";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "app"), fs::directory_iterator()), 1)
        << "no sibling is left";
}

TEST(Install, ALeftoverOfAProcessThatIsGoneIsRemoved) {
    TempDir dir("mrv-install");
    const Trees t;
    const std::string name = install_folder_name("1.3.2", install_hash(t.page, t.rules));
    // Process ids never reach this value on Linux (at most 2^22).
    const fs::path gone = dir.path() / "app" / (name + ".part-2147483646");
    // It has neither this build's name nor the ".part-" ending, so the cleanup must pass it by.
    const fs::path other = dir.path() / "app" / "1.3.1-0000000000000001";
    write_bytes(gone / "web" / "index.html", "half");
    write_bytes(other / "web" / "index.html", "an older build");
    ASSERT_TRUE(install_trees(dir.path(), "1.3.2", t.page, t.rules));
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(other / "web" / "index.html")) << "older builds stay";
}

TEST(Install, AFailureNamesTheFolder) {
    TempDir dir("mrv-install");
    const Trees t;
    // index.html is a file and also the parent of another entry. No file system can hold both, so
    // the writing fails without any need to change permissions.
    const TreeEntry clash = folder("", {file("index.html", "<html>"), file("index.html/x", "y")});
    auto failed = install_trees(dir.path(), "1.3.2", clash, t.rules);
    ASSERT_FALSE(failed);
    const std::string name = install_folder_name("1.3.2", install_hash(clash, t.rules));
    // The check ends at ".part-" because the process id after it differs from run to run. It also
    // shows that the page was being written to the temporary folder, not to the final one.
    EXPECT_TRUE(
        failed.error().chain().starts_with("writing the page to " + (dir.path() / "app" / name).string() + ".part-"))
        << failed.error().chain();
}

}  // namespace
}  // namespace mrv::app::test

namespace mrv::app::test {
namespace {

// The land index this build carries: one gzip-compressed file, installed inflated beside the
// page and the rules, and part of the folder's name.
TEST(InstallLand, TheCarriedIndexIsInstalledInflatedAndNamesTheFolder) {
    const TreeEntry& land = packaged_land();
    // The lines below index the first entry, so the test must stop here if there is none.
    ASSERT_EQ(land.entries.size(), 1u);
    EXPECT_EQ(land.entries[0].path, "land-f.bin.gz");
    auto inflated = gzip_inflate(land.entries[0].contents);
    ASSERT_TRUE(inflated) << inflated.error().chain();
    EXPECT_TRUE(inflated->starts_with("MRVLAND1"));
    // Compressed, the program carries far less than the index.
    EXPECT_LT(land.entries[0].contents.size() * 2, inflated->size());

    TempDir dir("mrv-install");
    const Trees t;
    // The land is part of the hash, so installs of the same page and rules with and without it get
    // separate folders.
    EXPECT_NE(install_hash(t.page, t.rules, land), install_hash(t.page, t.rules));
    auto installed = install_trees(dir.path(), "1.3.2", t.page, t.rules, land);
    ASSERT_TRUE(installed) << installed.error().chain();
    ASSERT_TRUE(installed->land);
    // The ".gz" ending is dropped with the compression, and the returned path names the inflated
    // file.
    EXPECT_EQ(*installed->land, installed->web.parent_path() / "land" / "land-f.bin");
    EXPECT_EQ(read_bytes(*installed->land), *inflated);
    EXPECT_FALSE(fs::exists(installed->web.parent_path() / "land" / "land-f.bin.gz"));

    // A land index deleted by hand makes the folder incomplete: the next start writes it again.
    fs::remove(*installed->land);
    auto again = install_trees(dir.path(), "1.3.2", t.page, t.rules, land);
    ASSERT_TRUE(again) << again.error().chain();
    EXPECT_EQ(read_bytes(*installed->land), *inflated);
    // Without land there is no land folder and no land path.
    auto plain = install_trees(dir.path(), "1.3.2", t.page, t.rules);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->land);
    // This holds although the earlier install left a land folder on disk: without land the hash
    // differs, and this install went to its own folder.
    EXPECT_FALSE(fs::exists(plain->web.parent_path() / "land"));
}

TEST(InstallLand, ADamagedPackedFileFailsTheInstallNamingIt) {
    const std::string_view packed = packaged_land().entries[0].contents;
    // Half of the compressed bytes keep a valid gzip start but lack the end, so the error comes
    // from the inflating. The name stays the same, as the error has to mention it.
    const TreeEntry cut = folder("", {file("land-f.bin.gz", packed.substr(0, packed.size() / 2))});
    TempDir dir("mrv-install");
    const Trees t;
    auto failed = install_trees(dir.path(), "1.3.2", t.page, t.rules, cut);
    ASSERT_FALSE(failed);
    const std::string chain = failed.error().chain();
    EXPECT_TRUE(chain.starts_with("writing the land index to ")) << chain;
    // The chain starts with the outer step, checked above; the cause is searched for, because the
    // path of the folder stands between them.
    EXPECT_NE(chain.find("inflating land-f.bin.gz: "), std::string::npos) << chain;
    // Nothing that looks installed is left.
    EXPECT_FALSE(fs::exists(dir.path() / "app" / install_folder_name("1.3.2", install_hash(t.page, t.rules, cut))));
}

}  // namespace
}  // namespace mrv::app::test
