/*
 * Checks how a run is built from per-lead u, v and pressure fields, how raw stored values are
 * validated, and how later leads are joined on. Fields go through from_fields, which orders the
 * leads and converts values to 16-bit units, while check_leads takes lists already in those units
 * and append works on two finished runs. Refusals are compared by their full message text, so a
 * changed wording fails here as well as a changed rule. The fixture's fields lie on a 3x2 grid,
 * which makes 6 values per lead in the lists.
 */
#include "wind/run.hpp"

#include <gtest/gtest.h>

#include "run_fixture.hpp"
#include "wind/lead_fields.hpp"

namespace mrv::wind {
namespace {

using namespace fixture;

// A success yields the text "(a run)" instead of an empty string, so a case that should have been
// refused fails with a readable mismatch. The same helper serves as the failure message where a
// run was expected.
std::string error_of(const Result<wind::Run>& r) { return r ? "(a run)" : r.error().chain(); }

TEST(FromFields, AnyOrderOfLeadsGivesTheSameRun) {
    auto a = wind::Run::from_fields(kCycle, leads({0, 1, 2, 3}));
    auto b = wind::Run::from_fields(kCycle, leads({2, 0, 3, 1}));
    ASSERT_TRUE(a) << error_of(a);
    ASSERT_TRUE(b) << error_of(b);
    // Both inputs must come out ascending, which is what the later lookup by lead needs. Comparing
    // the value lists as well shows that each lead's values moved together with its hour.
    EXPECT_EQ(a->leads, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(a->leads, b->leads);
    EXPECT_EQ(a->u, b->u);
    EXPECT_EQ(a->v, b->v);
    EXPECT_EQ(a->msl, b->msl);
    ASSERT_TRUE(a->scales);
    EXPECT_EQ(a->scales->size(), 4u);
    EXPECT_EQ(a->model, "gfs");
    EXPECT_EQ(a->grid, (LatLonGrid{3, 2, 10, 0, 1, 1}));
    // 2 m/s is 388.77 hundredths of a knot; 1325 Pa above 100 000.
    EXPECT_EQ(a->u[2 * 6], 389);
    // Index 2 * 6 is the first point of the third lead, as whole leads of 6 points lie one after
    // the other. The negative value shows that rounding is symmetric: -388.77 becomes -389, not
    // -388.
    EXPECT_EQ(a->v[2 * 6], -389);
    EXPECT_EQ((*a->msl)[0], 1325);
}

TEST(FromFields, Refusals) {
    struct Case {
        const char* what;
        // A function rather than a stored list, so that a case starts from new fields and alters
        // just what it needs. The order of checks in from_fields shows through where an input
        // breaks two rules.
        std::function<std::vector<LeadFields>()> fields;
        const char* error;
    };
    const std::vector<Case> cases{
        {"empty", [] { return std::vector<LeadFields>{}; }, "no fields for the run of 2026-09-10 06:00:00 UTC"},
        {"names",
         [] {
             auto f = leads({0});
             f[0].v.name = "TMP";
             return f;
         },
         "expected UGRD and VGRD, got UGRD and TMP"},
        {"reference time",
         [] {
             auto f = leads({0});
             f[0].v.reference_time += hours(6);
             return f;
         },
         "field reference time 2026-09-10 12:00:00 UTC is not the cycle 2026-09-10 06:00:00 UTC"},
        {"u and v leads",
         [] {
             auto f = leads({0});
             // Only v moves to 7200 s; u stays at lead 0, which is printed as P0D. The message
             // gives u first, then v.
             f[0].v.lead = grib::Lead(7200);
             return f;
         },
         "u and v leads differ: P0D vs PT7200S"},
        {"grid",
         [] {
             auto f = leads({0, 1});
             // The second lead is altered, not the first, so the grid has to be compared across
             // leads for this to be caught.
             f[1].u.la1 = 10.25;
             return f;
         },
         "all fields of a run must share the grid"},
        {"5400 s",
         [] {
             auto f = leads({0});
             // All three fields move together, so neither the u and v comparison nor the pressure
             // comparison can refuse first. 5400 s is 1.5 h, and leads are stored as whole hours.
             f[0].u.lead = f[0].v.lead = f[0].msl->lead = grib::Lead(5400);
             return f;
         },
         "lead PT5400S is not a whole number of hours"},
        {"negative",
         [] {
             auto f = leads({0});
             // Pressure stays at lead 0 and so disagrees too, yet the expected message is the one
             // about hours: the whole-hour check has to run before the pressure match.
             f[0].u.lead = f[0].v.lead = grib::Lead(-3600);
             return f;
         },
         "lead -PT3600S is not a whole number of hours"},
        {"duplicate",
         [] {
             // Sorting can't repair a repeated hour, so the strictly increasing rule still refuses
             // it. The list in the message is the sorted one.
             return leads({0, 3, 3, 6});
         },
         "leads must be strictly increasing: [0, 3, 3, 6]"},
        {"msl grid",
         [] {
             auto f = leads({0});
             // Pressure is compared with u and v separately, so a different column spacing gives
             // this message and not the one about a shared grid.
             f[0].msl->di = 2;
             return f;
         },
         "msl field does not match u and v"},
        {"msl lead",
         [] {
             auto f = leads({0});
             f[0].msl->lead = grib::Lead(3600);
             return f;
         },
         "msl field does not match u and v"},
        {"one column",
         [] {
             std::vector<LeadFields> f;
             f.push_back({field("UGRD", 0, {1, 2}, 1, 2), field("VGRD", 0, {1, 2}, 1, 2), {}});
             return f;
         },
         "grid too small: 1x2"},
    };
    for (const Case& c : cases) {
        auto r = wind::Run::from_fields(kCycle, c.fields());
        EXPECT_EQ(error_of(r), c.error) << c.what;
    }
}

TEST(FromFields, PressureOnlyWhenEveryLeadHasIt) {
    auto f = leads({0, 1, 2});
    // One missing field among three leads drops pressure for the whole run without an error,
    // because the pressure list must hold a value for each point of each lead.
    f[1].msl.reset();
    auto r = wind::Run::from_fields(kCycle, std::move(f));
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_FALSE(r->msl);
    // The size is 0 MB because 3 leads of 6 points in two components at 2 bytes come to just 72
    // bytes.
    EXPECT_EQ(r->describe(), "run gfs 2026-09-10T06Z (3 leads 0..2 h, 3x2 at 1°, 0 MB)");
    // A pressure field of another reference time and any name is accepted.
    auto g = leads({0});
    g[0].msl->name = "0.3.192";
    g[0].msl->reference_time -= hours(6);
    EXPECT_TRUE(wind::Run::from_fields(kCycle, std::move(g)));
}

// Unlike from_fields, check_leads does not sort: the values are already laid out by lead, so an
// unordered list such as 0, 6, 3 is refused. The required length of each list is leads times
// points.
TEST(CheckLeads, Refusals) {
    const LatLonGrid grid{3, 2, 10, 0, 1, 1};
    auto values = [](std::size_t n) { return std::vector<std::int16_t>(n, 0); };
    EXPECT_EQ(error_of(check_leads(kCycle, grid, {}, {}, {}, {})), "a run needs at least one lead");
    // 18 values are right for 3 leads of 6 points, which leaves the order as the only fault.
    EXPECT_EQ(error_of(check_leads(kCycle, grid, {0, 6, 3}, values(18), values(18), {})),
              "leads must be strictly increasing: [0, 6, 3]");
    EXPECT_EQ(error_of(check_leads(kCycle, grid, {0, 6}, values(12), values(11), {})),
              "u has 12 and v has 11 values, expected 12");
    EXPECT_EQ(error_of(check_leads(kCycle, grid, {0, 6}, values(12), values(12), values(6))),
              "msl has 6 values, expected 12");
    // With no rows the expected count is 0 and the empty lists would match it, so only the check
    // of the grid itself can refuse this.
    EXPECT_EQ(error_of(check_leads(kCycle, LatLonGrid{3, 0, 10, 0, 1, 1}, {0}, {}, {}, {})), "grid too small: 3x0");
    auto ok = check_leads(kCycle, grid, {0, 6}, values(12), values(12), values(12));
    ASSERT_TRUE(ok) << error_of(ok);
    // Raw values carry no scales, so the run has none, and the model name falls back to "gfs".
    EXPECT_FALSE(ok->scales);
    EXPECT_EQ(ok->model, "gfs");
}

TEST(Append, LeadsAfterTheLast) {
    auto first = wind::Run::from_fields(kCycle, leads({0, 1, 2}));
    ASSERT_TRUE(first);
    // The two runs now differ in model name, which append accepts; the joined run keeps the name
    // of the first.
    first->model = "aigfs";
    auto added = wind::Run::from_fields(kCycle, leads({3, 6}));
    ASSERT_TRUE(added);
    const wind::Run before = *first;
    auto joined = wind::Run::append(*first, *added);
    ASSERT_TRUE(joined) << error_of(joined);
    EXPECT_EQ(joined->leads, (std::vector<std::uint32_t>{0, 1, 2, 3, 6}));
    EXPECT_EQ(joined->model, "aigfs");
    EXPECT_EQ(joined->scales->size(), 5u);
    // 5 leads of 6 points give 30 values; pressure has to grow in step with u and v.
    EXPECT_EQ(joined->u.size(), 30u);
    EXPECT_EQ(joined->msl->size(), 30u);
    EXPECT_EQ(first->u, before.u);  // the first run is not changed
    // Lead by lead into a run given away gives the same lists.
    wind::Run built = std::move(*wind::Run::from_fields(kCycle, leads({0})));
    for (long long h : {1, 2, 3, 6}) {
        // Giving both runs away leaves built moved from, so it must be assigned again before the
        // next turn reads it.
        auto next = wind::Run::append(std::move(built), std::move(*wind::Run::from_fields(kCycle, leads({h}))));
        ASSERT_TRUE(next) << error_of(next);
        built = std::move(*next);
    }
    EXPECT_EQ(built.leads, joined->leads);
    EXPECT_EQ(built.u, joined->u);
    EXPECT_EQ(built.v, joined->v);
    EXPECT_EQ(built.msl, joined->msl);
}

TEST(Append, Refusals) {
    const wind::Run run = *wind::Run::from_fields(kCycle, leads({0, 1, 2}));
    auto at2 = wind::Run::from_fields(kCycle, leads({2, 3}));
    // Lead 2 is already the last one of the run. An equal lead is refused like an earlier one,
    // which keeps the joined list strictly increasing.
    EXPECT_EQ(error_of(wind::Run::append(run, *at2)), "the leads added must come after 2 h");
    auto other_cycle = *wind::Run::from_fields(kCycle, leads({3}));
    // The cycle is changed after building, since from_fields would refuse fields whose reference
    // time is not the cycle it is given.
    other_cycle.cycle = kCycle + hours(6);
    EXPECT_EQ(error_of(wind::Run::append(run, other_cycle)), "the leads added are of another cycle or grid");
    auto other_grid = *wind::Run::from_fields(kCycle, leads({3}));
    // The shape is still 3x2, so comparing sizes would not be enough: the grid's origin counts
    // too.
    other_grid.grid.lo1 = 1;
    EXPECT_EQ(error_of(wind::Run::append(run, other_grid)), "the leads added are of another cycle or grid");
}

TEST(Append, WithoutPressureOrScalesTheJoinedRunHasNone) {
    const wind::Run run = *wind::Run::from_fields(kCycle, leads({0, 1}));
    auto f = leads({2});
    f[0].msl.reset();
    wind::Run added = *wind::Run::from_fields(kCycle, std::move(f));
    auto joined = wind::Run::append(run, added);
    ASSERT_TRUE(joined);
    // Pressure survives only if both runs have it; otherwise the list would be shorter than leads
    // times points. Scales follow the same rule, but independently, so here they are kept.
    EXPECT_FALSE(joined->msl);
    EXPECT_TRUE(joined->scales);
    added.scales.reset();
    joined = wind::Run::append(run, added);
    ASSERT_TRUE(joined);
    EXPECT_FALSE(joined->scales);
}

TEST(Describe, GlobalRun) {
    wind::Run run;
    run.model = "gfs";
    run.cycle = kCycle;
    run.grid = {1440, 721, 90, 0, 0.25, 0.25};
    run.leads = {0, 6, 384};
    // n is 3 * 1440 * 721 = 3114720. Three lists at 2 bytes a value take 18688320 bytes, shown as
    // 19 MB, so a megabyte here is a million bytes; units of 2^20 would round to 18.
    const std::size_t n = run.leads.size() * 1440 * 721;
    run.u = LeadValues(std::vector<std::int16_t>(n), 3);
    run.v = LeadValues(std::vector<std::int16_t>(n), 3);
    run.msl.emplace(std::vector<std::int16_t>(n), 3);
    EXPECT_EQ(run.describe(), "run gfs 2026-09-10T06Z (3 leads 0..384 h, 1440x721 at 0.25°, 19 MB)");
}

}  // namespace
}  // namespace mrv::wind
