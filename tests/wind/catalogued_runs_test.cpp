/*
 * Checks how the catalogue's messages become runs, and how many leads of a run can be used.
 * Records go through catalogued_runs, which groups them by cycle and lead, and then complete_runs,
 * which cuts each cycle at its first gap; cycle_complete_leads does both for one cycle. The
 * cutting rule itself is tested on leads built in memory, with compact spans describing both input
 * and expected hours.
 */
#include "wind/catalogued_runs.hpp"

#include <gtest/gtest.h>

#include "catalogue_fixture.hpp"

namespace mrv::wind {
namespace {

using namespace std::chrono_literals;
using fixture::cycle_at;
using fixture::kGfs;

// The catalogue's variables of a lead, from letters: U, V, P (pressure), T (temperature).
CataloguedLead lead(std::uint32_t h, std::string_view letters = "UVP") {
    // The variables go in by name order whatever the order of the letters, matching the order
    // expected from catalogued_runs below.
    CataloguedLead out{h, {}};
    if (letters.find('P') != letters.npos) out.variables.push_back("PRMSL");
    if (letters.find('T') != letters.npos) out.variables.push_back("TMP");
    if (letters.find('U') != letters.npos) out.variables.push_back("UGRD");
    if (letters.find('V') != letters.npos) out.variables.push_back("VGRD");
    return out;
}

// An inclusive range of leads that share the same variables: {0, 6, 3} stands for 0, 3 and 6. The
// step must be above zero, or the loops over it would not end.
struct Span {
    std::uint32_t first, last, step = 1;
    std::string_view letters = "UVP";
};

std::vector<CataloguedLead> leads_of(std::initializer_list<Span> spans) {
    std::vector<CataloguedLead> out;
    for (const Span& s : spans) {
        for (std::uint32_t h = s.first; h <= s.last; h += s.step) out.push_back(lead(h, s.letters));
    }
    return out;
}

// Expands spans just as leads_of does, so a case can give its input and its expected hours in the
// same notation. Spans are joined in the order given, without sorting or removing repeats.
std::vector<std::uint32_t> hours_of(std::initializer_list<Span> spans) {
    std::vector<std::uint32_t> out;
    for (const Span& s : spans) {
        for (std::uint32_t h = s.first; h <= s.last; h += s.step) out.push_back(h);
    }
    return out;
}

struct CompleteCase {
    const char* name;
    std::vector<CataloguedLead> leads;
    std::vector<std::uint32_t> want;
};

class CompleteLeads : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(CompleteLeads, FollowTheScheduleFromLeadZero) {
    EXPECT_EQ(complete_leads(kGfs, cycle_at(10, 6), GetParam().leads), GetParam().want);
}

// At 06Z these cases allow a step of 3 hours early in the run: 0 to 3 passes, 0 to 4 ends the list
// at 0. Steps shorter than that pass too, as 2 to 4 does. A lead without both wind components
// counts as missing, and so does one without pressure if lead 0 has pressure. Lead 387 is dropped
// although it is only 3 hours after 384, because the schedule ends there.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompleteLeads,
    ::testing::Values(
        CompleteCase{"hourly_then_a_six_hour_gap", leads_of({{0, 120}, {126, 126}}), hours_of({{0, 120}})},
        CompleteCase{"hourly_then_every_three", leads_of({{0, 120}, {123, 126, 3}}),
                     hours_of({{0, 120}, {123, 126, 3}})},
        CompleteCase{"off_schedule_leads_within_the_step", leads_of({{0, 2}, {4, 4}}), {0, 1, 2, 4}},
        CompleteCase{"first_gap_too_wide", leads_of({{0, 0}, {4, 4}}), {0}},
        CompleteCase{"no_lead_zero", leads_of({{1, 120}}), {}},
        CompleteCase{"nothing_after_the_last_scheduled_lead", leads_of({{0, 387, 3}}), hours_of({{0, 384, 3}})},
        CompleteCase{"the_whole_schedule", leads_of({{0, 384, 3}}), hours_of({{0, 384, 3}})},
        CompleteCase{"a_lead_without_v_is_a_gap", leads_of({{0, 3, 3}, {6, 6, 1, "UP"}, {9, 12, 3}}), {0, 3}},
        CompleteCase{"lead_zero_without_v", leads_of({{0, 0, 1, "UP"}, {3, 12, 3}}), {}},
        CompleteCase{"pressure_wanted_and_missing", leads_of({{0, 3, 3}, {6, 6, 1, "UV"}, {9, 9}}), {0, 3}},
        CompleteCase{"pressure_not_wanted", leads_of({{0, 0, 1, "UVT"}, {3, 3, 1, "UV"}, {6, 9, 3}}), {0, 3, 6, 9}},
        CompleteCase{"pressure_on_later_leads_only", leads_of({{0, 0, 1, "UV"}, {3, 6, 3, "UVP"}}), {0, 3, 6}},
        CompleteCase{"unordered_and_repeated", {lead(6), lead(0), lead(3), lead(3)}, {0, 3, 6}},
        CompleteCase{"nothing", {}, {}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(CompleteLeads, StepComesFromTheCycleHoursSchedule) {
    // A schedule of 0, 6 and 12 at 06Z and of every hour at other cycle hours.
    WindModel model{"m", "p", [](std::uint32_t hour) -> LeadHours {
                        if (hour == 6) return {0, 6, 12};
                        return {0, 1, 2, 3, 4, 5, 6};
                    }};
    // The same leads give two answers: six hours is the scheduled step at 06Z, so all three stay,
    // while the hourly schedule at 12Z makes the jump from 0 to 6 a gap.
    const auto leads = leads_of({{0, 0}, {6, 12, 6}});
    EXPECT_EQ(complete_leads(model, cycle_at(10, 6), leads), (std::vector<std::uint32_t>{0, 6, 12}));
    EXPECT_EQ(complete_leads(model, cycle_at(10, 12), leads), (std::vector<std::uint32_t>{0}));
}

TEST(HasMsl, LooksAtLeadZeroOnly) {
    EXPECT_TRUE(has_msl(leads_of({{0, 0}})));
    EXPECT_FALSE(has_msl(leads_of({{0, 0, 1, "UV"}, {3, 3}})));
    // Pressure at lead 3 does not make up for an absent lead 0.
    EXPECT_FALSE(has_msl(leads_of({{3, 3}})));
}

// Messages are only recorded, with no GRIB2 file behind them, so the grouping has to work from the
// catalogue's entries alone.
TEST(CataloguedRuns, GroupsKnownMessagesByCycleAndLead) {
    fixture::DataDir data;
    const UtcTime a = cycle_at(10, 0), b = cycle_at(10, 6);
    for (std::uint32_t h : {0u, 3u}) {
        data.record(a, h, "UGRD");
        data.record(a, h, "VGRD");
    }
    data.record(a, 0, "TMP", "2 m above ground");  // a display field: known
    data.record(a, 0, "HGT", "500 mb");  // unknown: skipped
    data.record(a, 3, "UGRD", "80 m above ground");  // a known name at an unknown level: skipped
    data.record(b, 0, "PRMSL");
    data.record(b, 0, "UGRD");
    data.record(b, 0, "VGRD");
    data.record(b, 6, "UGRD");
    data.record(b, 6, "VGRD", "10 m above ground", "aigfs");  // another model
    data.record(b, 6, "VGRD", "10 m above ground", "gfs", "1p00");  // another product
    auto runs = catalogued_runs(data.view(), kGfs);
    // Stops the test here on an error, since *runs below may only be read when there is a value.
    ASSERT_TRUE(runs) << runs.error().chain();
    // Lead 0 of a was recorded as UGRD, VGRD, TMP but is expected in name order. Cycle a has no
    // pressure at lead 0, so its lead 3 is complete with wind alone.
    const std::vector<CataloguedRun> want{
        {a, {{0, {"TMP", "UGRD", "VGRD"}}, {3, {"UGRD", "VGRD"}}}},
        {b, {{0, {"PRMSL", "UGRD", "VGRD"}}, {6, {"UGRD"}}}},
    };
    EXPECT_EQ(*runs, want);
    // b's lead 6 lacks VGRD, so only lead 0 of it is complete.
    EXPECT_EQ(complete_runs(*runs, kGfs), (std::vector<CompleteRun>{{a, {0, 3}}, {b, {0}}}));
}

// Cycle b starts at lead 3 and is left out altogether instead of appearing with an empty list; c
// stays with its single lead, as pressure is not required.
TEST(CompleteRuns, DropsCyclesWithoutLeadZeroAndKeepsOrder) {
    const UtcTime a = cycle_at(10, 0), b = cycle_at(10, 6), c = cycle_at(10, 12);
    const std::vector<CataloguedRun> runs{
        {a, leads_of({{0, 6, 3}})}, {b, leads_of({{3, 6, 3}})}, {c, leads_of({{0, 0, 1, "UV"}})}};
    EXPECT_EQ(complete_runs(runs, kGfs), (std::vector<CompleteRun>{{a, {0, 3, 6}}, {c, {0}}}));
}

TEST(CycleCompleteLeads, ReadsOneCycleFromTheCatalogue) {
    fixture::DataDir data;
    const UtcTime a = cycle_at(10, 18);
    // Lead 12 has both wind components but comes six hours after 6, so the list must end at 6.
    for (std::uint32_t h : {0u, 3u, 6u, 12u}) {
        data.record(a, h, "UGRD");
        data.record(a, h, "VGRD");
    }
    data.record(cycle_at(11, 0), 9, "UGRD");
    auto leads = cycle_complete_leads(data.view(), kGfs, a);
    ASSERT_TRUE(leads) << leads.error().chain();
    EXPECT_EQ(*leads, (std::vector<std::uint32_t>{0, 3, 6}));
    // A cycle with no messages is an empty list, not an error.
    auto none = cycle_complete_leads(data.view(), kGfs, cycle_at(12, 0));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace mrv::wind
