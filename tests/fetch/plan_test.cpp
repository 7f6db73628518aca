/*
 * Checks how a fetch plan is made and then weighed against the archive. Texts are parsed into
 * variables, new_plan accepts them with a product, cycles and leads, and units_to_fetch leaves out
 * what is both catalogued and on disk at its recorded size. The fixture writes a message's file
 * and its catalogue row together, so a test can then disturb one side. The last test covers the
 * sorting of results into an outcome.
 */
#include "fetch/plan.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "fetch/archive.hpp"
#include "fetch/fetch_cases.hpp"
#include "fetch/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace mrv::fetch {
namespace {

using mrv::test_support::TempDir;
using testing_support::LogCapture;

// Keeps the order of the list, so comparing the result checks the order as well as the members.
std::vector<std::string> keys(const std::vector<Variable>& vars) {
    std::vector<std::string> out;
    for (const auto& v : vars) out.emplace_back(v.key);
    return out;
}

TEST(ParseVariables, TableOfCases) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::vector<std::string> keys;
        // Left empty where the parse has to succeed; the loop below chooses its branch by it.
        std::string error;
    };
    // Texts are split at commas, trimmed and matched without regard to case, and if nothing
    // remains the three defaults are used. A repeated key keeps its first place: "PRMSL, ugrd10"
    // followed by "prmsl" gives prmsl, ugrd10.
    const Case cases[] = {
        {"nothing", {}, {"ugrd10", "vgrd10", "prmsl"}, ""},
        {"a comma and spaces", {" , "}, {"ugrd10", "vgrd10", "prmsl"}, ""},
        {"duplicates across texts", {"PRMSL, ugrd10", "prmsl"}, {"prmsl", "ugrd10"}, ""},
        {"an unknown key",
         {"wind"},
         {},
         "unknown variable wind; known: ugrd10, vgrd10, prmsl, gust, tmp2, tcdc, prate, csnow, apcp, asnow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto vars = parse_variables(c.texts);
        if (c.error.empty()) {
            ASSERT_TRUE(vars);
            EXPECT_EQ(keys(*vars), c.keys);
        } else {
            ASSERT_FALSE(vars);
            EXPECT_EQ(vars.error().chain(), c.error);
        }
    }
}

using testing_support::cycle;

TEST(NewPlan, ChecksProductAndVariables) {
    // The pair suits both halves of the test: gfs has ugrd10 but no apcp and refuses it, while
    // aigfs has both.
    const auto v = *parse_variables(std::vector<std::string>{"ugrd10,apcp"});
    // Products are matched exactly, so 0P25 is not taken for 0p25, unlike model ids and variable
    // keys.
    auto bad_product = new_plan(gfs_model(), "0P25", {}, {}, {});
    ASSERT_FALSE(bad_product);
    EXPECT_EQ(bad_product.error().chain(), "gfs has no product 0P25 (0p25, 0p50, 1p00)");
    auto missing = new_plan(gfs_model(), "0p25", {}, {}, v);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().chain(), "gfs has no apcp (ugrd10, vgrd10, prmsl, tcdc, prate, tmp2, csnow, gust)");
    auto kept = new_plan(*model_by_id("aigfs"), "0p25", {cycle("2026091006")}, {6, 0, 6}, v);
    ASSERT_TRUE(kept);
    // Leads stay as they were given, neither sorted nor freed of duplicates.
    EXPECT_EQ(kept->leads, (std::vector<std::uint32_t>{6, 0, 6}));
}

struct PlanFixture : ::testing::Test {
    TempDir dir;
    // Declared after dir on purpose: the catalogue is opened inside that directory, and as members
    // are destroyed in reverse order it is closed before the directory goes.
    Catalogue catalogue = *Catalogue::open(catalogue_path(dir.path()));

    // Catalogues a message and writes its file with `bytes` bytes.
    void store(const Model& m, Cycle c, std::uint32_t lead, const Variable& v, std::uint64_t bytes) {
        const FileKey key{&m, std::string(m.products.front()), c, lead};
        const auto path = archive_path(dir.path(), key) / (std::string(v.alias) + ".grb2");
        ASSERT_TRUE(write_archive_file(path, std::vector<std::uint8_t>(bytes, 7)));
        // The row records the same size and path as the file just written, the path relative to
        // the archive's root. A later check compares this size with the one on disk.
        MessageRow row{std::string(m.id),
                       key.product,
                       c,
                       lead,
                       std::string(v.grib_name),
                       std::string(v.level),
                       relative_path_text(dir.path(), path),
                       bytes,
                       "local",
                       1,
                       0,
                       {}};
        ASSERT_TRUE(catalogue.insert(row));
    }
};

TEST_F(PlanFixture, UnitsFollowThePlanAndSkipWhatIsPresent) {
    const Model& aigfs = *model_by_id("aigfs");
    const auto vars = *parse_variables(std::vector<std::string>{"ugrd10,apcp"});
    const Cycle c0 = cycle("2026091006");
    const Cycle c1 = cycle("2026091000");
    store(aigfs, c0, 6, vars[0], 100);
    // One of the messages, ugrd10 of c0 at lead 6, is already stored, so that unit asks for apcp
    // alone. c0 is the later cycle and lead 6 comes before 0, so sorting either of them would
    // break the expected order.
    auto plan = *new_plan(aigfs, "0p25", {c0, c1}, {6, 0}, vars);
    auto selection = units_to_fetch(plan, dir.path(), catalogue);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->present, 1u);
    // Cycles and leads in the plan's order; apcp starts at lead 1.
    ASSERT_EQ(selection->units.size(), 4u);
    const std::pair<Cycle, std::uint32_t> order[] = {{c0, 6}, {c0, 0}, {c1, 6}, {c1, 0}};
    const std::vector<std::vector<std::string>> wanted = {{"apcp"}, {"ugrd10"}, {"ugrd10", "apcp"}, {"ugrd10"}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(selection->units[i].key.cycle, order[i].first);
        EXPECT_EQ(selection->units[i].key.lead, order[i].second);
        EXPECT_EQ(keys(selection->units[i].variables), wanted[i]);
    }
}

TEST_F(PlanFixture, DeletedAndTruncatedFilesArePlannedAgain) {
    LogCapture log;
    const Model& gfs = gfs_model();
    const auto vars = *parse_variables({});
    const Cycle c0 = cycle("2026091006");
    for (const auto& v : vars) store(gfs, c0, 3, v, 50);
    // store files messages under the model's first product, so the plan has to name that same
    // product, 0p25, to find them.
    auto plan = *new_plan(gfs, "0p25", {c0}, {3}, vars);
    auto all_present = units_to_fetch(plan, dir.path(), catalogue);
    ASSERT_TRUE(all_present);
    EXPECT_TRUE(all_present->units.empty());
    EXPECT_EQ(all_present->present, 3u);

    const auto folder = archive_path(dir.path(), FileKey{&gfs, "0p25", c0, 3});
    // Only the disk is changed and the catalogue still lists all three. One file is gone and one
    // is cut from 50 to 20 bytes, which leaves vgrd10 as the single message present; the other two
    // share a cycle and lead and so come back in one unit.
    std::filesystem::remove(folder / "UGRD_10m.grb2");
    std::filesystem::resize_file(folder / "PRMSL_msl.grb2", 20);
    auto again = units_to_fetch(plan, dir.path(), catalogue);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->present, 1u);
    ASSERT_EQ(again->units.size(), 1u);
    EXPECT_EQ(keys(again->units[0].variables), (std::vector<std::string>{"ugrd10", "prmsl"}));
    EXPECT_TRUE(log.sink().contains("catalogued but absent on disk, fetching again path="));
    EXPECT_TRUE(log.sink().contains("size mismatch, fetching again path="));
    EXPECT_TRUE(log.sink().contains("on_disk=20 catalogued=50"));
}

// One result of each kind goes in, and each has to reach its own list and no other. An absent
// message is kept as its variable, a failed one with its error.
TEST(RecordOutcome, FilesEachResult) {
    UnitOutcome outcome;
    const Variable v = kVariables[0];
    record_outcome(MessageStored{MessageRow{}}, v, outcome);
    record_outcome(MessageAbsent{"x"}, v, outcome);
    record_outcome(Error("broken"), v, outcome);
    EXPECT_EQ(outcome.fetched.size(), 1u);
    EXPECT_EQ(outcome.not_published, std::vector<Variable>{v});
    ASSERT_EQ(outcome.failed.size(), 1u);
    EXPECT_EQ(outcome.failed[0].error.chain(), "broken");
}

}  // namespace
}  // namespace mrv::fetch
