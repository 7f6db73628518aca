/*
 * Follows a run from the catalogue into the store. run_messages picks the complete leads of a
 * cycle and their paths, load_run decodes them into a run, add_leads brings an existing run up to
 * date, and load_runs does the loading for the newest cycles of a WindStore. The tests write GRIB
 * files and catalogue entries into a data directory of their own, then compare runs value by value
 * or read the captured log, which is where an extension can be told from a full reload.
 */
#include "wind/run_loading.hpp"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "catalogue_fixture.hpp"
#include "wind/lead_decoding.hpp"
#include "wind/lead_fields.hpp"

namespace mrv::wind {
namespace {

using namespace std::chrono_literals;
using fixture::cycle_at;

using fixture::kGfs;

// Names the first value that differs, with its lead and point, and how many differ.
template <class Values>
::testing::AssertionResult same_values(const char* name, const Values& a, const Values& b, std::size_t per_lead) {
    // Returning here keeps the loop below from indexing past the end of the shorter one.
    if (a.size() != b.size()) {
        return ::testing::AssertionFailure() << name << ": " << a.size() << " values against " << b.size();
    }
    std::size_t differ = 0, first = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The counter moves only on a difference, and first is set only while the counter is still
        // 0, so it keeps the earliest index.
        if (a[i] != b[i] && differ++ == 0) first = i;
    }
    if (differ == 0) return ::testing::AssertionSuccess();
    // With 312 points per lead, index 700 is reported as lead index 2, point 76.
    return ::testing::AssertionFailure() << name << ": " << differ << " values differ, the first at lead index "
                                         << first / per_lead << " point " << first % per_lead << " (" << a[first]
                                         << " against " << b[first] << ")";
}

void expect_same_run(const wind::Run& a, const wind::Run& b) {
    EXPECT_EQ(a.cycle, b.cycle);
    EXPECT_EQ(a.grid, b.grid);
    EXPECT_EQ(a.leads, b.leads);
    EXPECT_EQ(a.model, b.model);
    // An empty grid has 0 points; the floor of 1 keeps same_values from dividing by zero in its
    // failure message.
    const std::size_t per_lead = std::max<std::size_t>(1, a.grid.points());
    EXPECT_TRUE(same_values("u", a.u, b.u, per_lead));
    EXPECT_TRUE(same_values("v", a.v, b.v, per_lead));
    EXPECT_EQ(a.msl.has_value(), b.msl.has_value());
    // When only one run has pressure, the check above has already failed and there is nothing to
    // compare.
    if (a.msl && b.msl) {
        EXPECT_TRUE(same_values("msl", *a.msl, *b.msl, per_lead));
    }
    // A failed ASSERT leaves only this helper, and the calling test goes on. It is needed here
    // because the code below dereferences both scales.
    ASSERT_EQ(a.scales.has_value(), b.scales.has_value());
    if (!a.scales) return;
    ASSERT_EQ(a.scales->size(), b.scales->size());
    for (std::size_t i = 0; i < a.scales->size(); ++i) {
        const LeadScale &x = (*a.scales)[i], &y = (*b.scales)[i];
        EXPECT_TRUE(x.u_offset == y.u_offset && x.u_step == y.u_step && x.v_offset == y.v_offset &&
                    x.v_step == y.v_step)
            << "lead " << a.leads[i];
    }
}

class RunLoading : public ::testing::Test {
protected:
    RunMessages messages(UtcTime cycle) {
        auto m = run_messages(data_.dir(), data_.view(), kGfs, cycle);
        EXPECT_TRUE(m) << m.error().chain();
        return std::move(*m);
    }

    wind::Run loaded(UtcTime cycle) {
        auto run = load_run(messages(cycle));
        EXPECT_TRUE(run) << run.error().chain();
        return std::move(*run);
    }

    fixture::DataDir data_;
    UtcTime cycle_ = cycle_at(10, 6);
};

TEST_F(RunLoading, RunMessagesJoinTheDataDirectory) {
    // Leads are written with pressure unless the third argument is false.
    data_.add_leads(cycle_, {0, 3});
    data_.add_leads(cycle_, {6}, false);
    const RunMessages m = messages(cycle_);
    EXPECT_EQ(m.model.id, "gfs");
    EXPECT_EQ(m.cycle, cycle_);
    const std::vector<LeadMessages> want{
        {0, data_.file(cycle_, 0, "UGRD"), data_.file(cycle_, 0, "VGRD"), data_.file(cycle_, 0, "PRMSL")},
        {3, data_.file(cycle_, 3, "UGRD"), data_.file(cycle_, 3, "VGRD"), data_.file(cycle_, 3, "PRMSL")},
    };
    // Lead 0 has pressure, so lead 6 (wind only) is not complete.
    EXPECT_EQ(m.leads, want);
}

TEST_F(RunLoading, RunMessagesWithoutLeadZero) {
    // Two complete leads are not enough: without lead 0 the cycle gives an error rather than a run
    // that starts at 3 h.
    data_.add_leads(cycle_, {3, 6});
    auto m = run_messages(data_.dir(), data_.view(), kGfs, cycle_);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().chain(), "gfs 2026-09-10T06Z has no lead 0 h with both wind components in the catalogue");
}

TEST_F(RunLoading, LoadRunMatchesARunBuiltFromEveryDecodedLead) {
    // Eleven leads give several decoder threads work to share. The grid is global at 15 degrees:
    // 24 columns by 13 rows.
    data_.add_leads(cycle_, {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30}, true,
                    {.ni = 24, .nj = 13, .step = 15, .packing = grib_writer::Packing::complex});
    const RunMessages m = messages(cycle_);
    // The reference takes the plain route, decoding every lead into memory first and then building
    // the run in one step; load_run must give the same result.
    auto decoded = decode_messages(m.leads);
    ASSERT_TRUE(decoded) << decoded.error().chain();
    auto want = wind::Run::from_fields(cycle_, std::move(decoded->fields));
    ASSERT_TRUE(want) << want.error().chain();
    // Captured from here on, so that the text holds the load under test and not the reference
    // decoding.
    fixture::LogCapture log;
    const wind::Run run = loaded(cycle_);
    ASSERT_TRUE(run.msl);
    EXPECT_EQ(run.leads.size(), 11u);
    expect_same_run(run, *want);
    EXPECT_NE(log.text().find("[mrv_wind::store] [info] loaded " + run.describe() + " in "), std::string::npos)
        << log.text();
    // The thread count depends on the machine, so the expected text is worked out by the same
    // function and not written as a number.
    EXPECT_NE(log.text().find(fmt::format(" s with {} threads", decoder_threads(11, processor_count()))),
              std::string::npos)
        << log.text();
}

// Lead 0 decides for the whole run. If it has pressure, the leads must have it too, and the first
// one without it ends the run; if it has none, pressure on later leads is ignored.
TEST_F(RunLoading, LoadRunWithoutPressureOnSomeLead) {
    data_.add_leads(cycle_, {0, 3}, false);
    data_.add(cycle_, 0, "PRMSL");  // lead 0 has pressure, lead 3 not: lead 3 is not complete
    data_.add_leads(cycle_at(10, 12), {0, 3}, false);
    data_.add(cycle_at(10, 12), 3, "PRMSL");  // only a later lead has pressure: it is not kept
    EXPECT_EQ(loaded(cycle_).leads, (std::vector<std::uint32_t>{0}));
    const wind::Run later = loaded(cycle_at(10, 12));
    EXPECT_EQ(later.leads, (std::vector<std::uint32_t>{0, 3}));
    EXPECT_FALSE(later.msl);
}

TEST_F(RunLoading, LoadRunRefusesLeadsOfDifferentGrids) {
    data_.add_leads(cycle_, {0, 3, 6, 9});
    // Only the last lead is on another grid, and the catalogue still lists it as complete, so the
    // mismatch comes to light in load_run.
    data_.add_leads(cycle_, {12}, true, {.ni = 24, .nj = 13, .step = 15});
    auto run = load_run(messages(cycle_));
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().chain(), "all fields of a run must share the grid");
}

TEST_F(RunLoading, LoadRunRefusesAFileOfAnotherCycle) {
    data_.add_leads(cycle_, {0});
    data_.add_leads(cycle_at(10, 0), {3});
    // The catalogue says lead 3 of 06Z is the file that 00Z wrote.
    for (const char* v : {"UGRD", "VGRD", "PRMSL"}) {
        std::filesystem::create_directories(data_.file(cycle_, 3, v).parent_path());
        // The file is valid GRIB and its lead is right; only the reference time inside it gives it
        // away. messages() still succeeds, and load_run compares that time with the cycle.
        std::filesystem::copy_file(data_.file(cycle_at(10, 0), 3, v), data_.file(cycle_, 3, v));
        data_.record(cycle_, 3, v);
    }
    auto run = load_run(messages(cycle_));
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().chain(),
              "field reference time 2026-09-10 00:00:00 UTC is not the cycle 2026-09-10 06:00:00 UTC");
}

// One change of the catalogue between two loads: first is loaded, later and wind_only describe the
// catalogue afterwards, and want lists the leads the updated run must have.
struct AddCase {
    const char* name;
    std::vector<std::uint32_t> first;  // the leads of the run loaded first
    std::vector<std::uint32_t> later;  // the leads with pressure when the leads are added
    std::vector<std::uint32_t> wind_only;  // the leads without pressure then
    bool appended;  // leads added to the run, not a full reload
    std::vector<std::uint32_t> want;
};

class AddLeads : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddLeads, ExtendsOrReloads) {
    const AddCase& c = GetParam();
    fixture::DataDir data;
    const UtcTime cycle = cycle_at(10, 12);
    // The run as the catalogue first held it.
    for (std::uint32_t h : c.first) data.add_leads(cycle, {h}, true);
    // The starting run comes from a catalogue of its own, which is not touched again; the later
    // state lives in a second data directory.
    auto first = run_messages(data.dir(), data.view(), kGfs, cycle);
    ASSERT_TRUE(first) << first.error().chain();
    auto run = load_run(std::move(*first));
    ASSERT_TRUE(run) << run.error().chain();

    // The catalogue as it is later on, written afresh.
    fixture::DataDir later;
    for (std::uint32_t h : c.later) later.add_leads(cycle, {h}, true);
    for (std::uint32_t h : c.wind_only) later.add_leads(cycle, {h}, false);
    auto messages = run_messages(later.dir(), later.view(), kGfs, cycle);
    ASSERT_TRUE(messages) << messages.error().chain();
    // Passed without a move, because add_leads still needs the same messages below.
    auto full = load_run(*messages);
    ASSERT_TRUE(full) << full.error().chain();

    // Started after both full loads, so the log shows only what add_leads did.
    fixture::LogCapture log;
    auto added = add_leads(*run, std::move(*messages));
    ASSERT_TRUE(added) << added.error().chain();
    EXPECT_EQ(added->leads, c.want);
    // Whichever way add_leads goes, its result must equal a full load of the later catalogue,
    // scales and pressure included.
    expect_same_run(*added, *full);
    const bool appended = log.text().find(" leads added, in ") != std::string::npos;
    EXPECT_EQ(appended, c.appended) << log.text();
    if (c.appended) {
        // The count is that of the new leads alone: going from {0, 3} to {0, 3, 6, 9} logs 2.
        EXPECT_NE(log.text().find(
                      fmt::format("loaded {}, {} leads added, in ", added->describe(), c.want.size() - c.first.size())),
                  std::string::npos)
            << log.text();
    }
}

// Leads are appended when the run's own leads open the new list, more follow, and pressure is
// present or absent as before. {0, 3} opens {0, 3, 6} but not {0, 2, 3, 6}, where lead 2 would
// have to go in between. In the last case the leads do fit, but the run has pressure and the new
// lead 0 does not, so it is loaded afresh.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddLeads,
    ::testing::Values(AddCase{"two_more_leads", {0, 3}, {0, 3, 6, 9}, {}, true, {0, 3, 6, 9}},
                      AddCase{"nothing_new", {0, 3}, {0, 3}, {}, false, {0, 3}},
                      AddCase{"fewer_leads_than_the_run", {0, 3, 6}, {0, 3}, {}, false, {0, 3}},
                      AddCase{"leads_differ", {0, 3}, {0, 2, 3, 6}, {}, false, {0, 2, 3, 6}},
                      AddCase{"a_lead_without_pressure_ends_the_run", {0, 3}, {0, 3, 6}, {9}, true, {0, 3, 6}},
                      AddCase{"pressure_lost_on_lead_zero", {0, 3}, {}, {0, 3, 6}, false, {0, 3, 6}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(AddLeadsPressure, RunWithoutPressureReloadsOnceEveryLeadHasIt) {
    fixture::DataDir data;
    const UtcTime cycle = cycle_at(10, 18);
    data.add_leads(cycle, {0, 3}, false);
    auto run = load_run(*run_messages(data.dir(), data.view(), kGfs, cycle));
    ASSERT_TRUE(run) << run.error().chain();
    ASSERT_FALSE(run->msl);

    // Leads 6 and 9 arrive, still without pressure anywhere: appended.
    data.add_leads(cycle, {6, 9}, false);
    // The result is a new run, so a reader holding the old one sees no change.
    auto more = add_leads(*run, *run_messages(data.dir(), data.view(), kGfs, cycle));
    ASSERT_TRUE(more) << more.error().chain();
    EXPECT_EQ(more->leads, (std::vector<std::uint32_t>{0, 3, 6, 9}));
    EXPECT_FALSE(more->msl);
    EXPECT_EQ(run->leads, (std::vector<std::uint32_t>{0, 3}));  // the first run is left as it was

    // Then pressure for every lead, and lead 12: a full reload with pressure.
    for (std::uint32_t h : {0u, 3u, 6u, 9u}) data.add(cycle, h, "PRMSL");
    data.add_leads(cycle, {12});
    auto reloaded = add_leads(*more, *run_messages(data.dir(), data.view(), kGfs, cycle));
    ASSERT_TRUE(reloaded) << reloaded.error().chain();
    EXPECT_EQ(reloaded->leads, (std::vector<std::uint32_t>{0, 3, 6, 9, 12}));
    EXPECT_TRUE(reloaded->msl);
}

TEST(AddLeadsFailure, ADamagedNewLeadIsTheError) {
    fixture::DataDir data;
    const UtcTime cycle = cycle_at(11, 0);
    data.add_leads(cycle, {0, 3});
    auto run = load_run(*run_messages(data.dir(), data.view(), kGfs, cycle));
    ASSERT_TRUE(run);
    data.add_leads(cycle, {6});
    // Damaged after it was catalogued, so run_messages still lists lead 6 and the failure comes
    // while decoding. Leads 0 and 3 remain readable, yet no shorter run is returned.
    std::ofstream(data.file(cycle, 6, "VGRD"), std::ios::trunc) << "not GRIB";
    auto added = add_leads(*run, *run_messages(data.dir(), data.view(), kGfs, cycle));
    ASSERT_FALSE(added);
    // message() gives the outermost context only; the causes beneath it appear in chain().
    EXPECT_EQ(added.error().message(), "lead 6 VGRD");
}

// Three complete cycles and one without lead 0, with the store's run for the newest.
class LoadRuns : public ::testing::Test {
protected:
    void SetUp() override {
        for (int h : {0, 6, 12}) data_.add_leads(cycle_at(10, h), {0, 3});
        data_.add_leads(cycle_at(10, 18), {3, 6});
    }

    fixture::DataDir data_;
    WindStore store_{6h};
};

TEST_F(LoadRuns, NewestFirstUpToTheLimitSkippingLoadedCycles) {
    // The store already holds 12Z, the newest complete cycle. It takes one of the two places in
    // the limit without being read again, so only 06Z is loaded and 00Z is not reached.
    store_.insert(*load_run(*run_messages(data_.dir(), data_.view(), kGfs, cycle_at(10, 12))));
    auto loaded = load_runs(store_, data_.dir(), data_.view(), 2);
    ASSERT_TRUE(loaded) << loaded.error().chain();
    EXPECT_EQ(*loaded, 1u);
    ASSERT_EQ(store_.runs().size(), 2u);
    // The store lists its runs oldest first, although 06Z went in after 12Z.
    EXPECT_EQ(store_.runs()[0]->cycle, cycle_at(10, 6));
    EXPECT_EQ(store_.runs()[1]->cycle, cycle_at(10, 12));
    EXPECT_EQ(store_.runs()[0]->model, "gfs");
}

TEST_F(LoadRuns, LimitCountsCycles) {
    // Three complete cycles: 18Z lacks lead 0.
    for (auto [limit, want] : {std::pair{0u, 0u}, {1u, 1u}, {5u, 3u}}) {
        // A fresh store each time, since cycles loaded for one limit would be skipped under the
        // next.
        WindStore store(6h);
        auto loaded = load_runs(store, data_.dir(), data_.view(), limit);
        ASSERT_TRUE(loaded) << loaded.error().chain();
        EXPECT_EQ(*loaded, want) << "limit " << limit;
        EXPECT_EQ(store.runs().size(), *loaded);
    }
}

TEST_F(LoadRuns, AFailedCycleIsLoggedWithItsWholeChainAndPassedOver) {
    const auto broken = data_.file(cycle_at(10, 6), 3, "UGRD");
    // The file keeps the four letters that open a GRIB message but nothing after them, so decoding
    // fails on lead 3 while lead 0 is intact.
    std::ofstream(broken, std::ios::trunc) << "GRIB";
    fixture::LogCapture log;
    auto loaded = load_runs(store_, data_.dir(), data_.view(), 3);
    ASSERT_TRUE(loaded) << loaded.error().chain();
    // The limit of 3 covers 12Z, 06Z and 00Z; the failure of 06Z does not stop the older 00Z from
    // being loaded.
    EXPECT_EQ(*loaded, 2u);
    EXPECT_FALSE(store_.get(cycle_at(10, 6)));
    const std::string text = log.text();
    // The line must name the cycle, its number of leads and every link of the error, from the lead
    // and variable down to the cause.
    const std::string line = "could not load run cycle=2026-09-10T06Z leads=2 error=lead 3 UGRD: decoding " +
                             broken.string() + ": not a GRIB message";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_NE(text.find("mrv_wind::store"), std::string::npos);
}

// A catalogue whose every read fails.
class BrokenCatalogue final : public MessageCatalogue {
public:
    Result<std::optional<MessageFile>> lookup(std::string_view, std::string_view, UtcTime, std::uint32_t,
                                              std::string_view, std::string_view) override {
        return fail("database is locked");
    }
    Result<std::vector<CataloguedLead>> leads(std::string_view, std::string_view, UtcTime) override {
        return fail("database is locked");
    }
    Result<std::vector<InventoryRow>> inventory(std::string_view, std::string_view) override {
        return fail("database is locked");
    }
    // These two do not return a Result and so cannot report a failure; they give ordinary answers,
    // which leaves the failing reads as the only source of errors.
    bool known_variable(std::string_view, std::string_view) const override { return true; }
    WindModel gfs() const override { return kGfs; }
};

TEST(LoadRunsCatalogue, ItsErrorIsTheResult) {
    WindStore store(6h);
    BrokenCatalogue broken;
    // A catalogue that cannot be read ends the whole call with its error, unlike a single damaged
    // cycle, which is logged and passed over. The directory does not exist, yet the error is the
    // catalogue's, so no file was needed to get there.
    auto loaded = load_runs(store, "/nonexistent", broken, 2);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().chain(), "database is locked");
    auto m = run_messages("/nonexistent", broken, kGfs, cycle_at(10, 0));
    ASSERT_FALSE(m);
    // The error arrives with no context added, the same text from both functions.
    EXPECT_EQ(m.error().chain(), "database is locked");
}

}  // namespace
}  // namespace mrv::wind
