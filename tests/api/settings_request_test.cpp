/*
 * Checks how a request's optional settings are laid over a base set of search settings, giving
 * either the merged settings or an error. Some out-of-range values are refused with a message
 * naming the field and its range, while others are pulled to the nearest bound. Values also affect
 * one another: a new sector maximum rescales the sector counts, and refine divides time steps that
 * the request did not give itself. Most tests go through a small helper that starts from the
 * defaults; the last one supplies its own base.
 */
#include "api/routes/settings_request.hpp"

#include <limits>

#include <gtest/gtest.h>
#include "support/non_finite.hpp"

namespace mrv::api {
namespace {

using mrv::test_support::kInf;

// Fixes the base to the defaults, so a row in the tables below differs from them just by what its
// request sets.
Result<search::SearchSettings> apply(const SettingsRequest& r) {
    return apply_settings_request(search::SearchSettings::defaults(), r);
}

TEST(SettingsRequest, AnEmptyObjectKeepsTheDefaults) {
    auto s = apply({});
    ASSERT_TRUE(s);
    // Compares the whole settings object, so a field that an empty request alters by accident
    // shows up here.
    EXPECT_EQ(*s, search::SearchSettings::defaults());
}

TEST(SettingsRequest, Refusals) {
    struct Case {
        const char* name;
        SettingsRequest request;
        std::string message;
    };
    // Builds a request from a blank one by running the given setter on it, which lets a table row
    // state just the fields it changes.
    auto with = [](auto set) {
        SettingsRequest r;
        set(r);
        return r;
    };
    const std::vector<Case> cases = {
        {"steps", with([](auto& r) {
             // A tier is its end in hours, then its step in minutes. Both tiers end at 6 h, and
             // equal ends do not count as increasing.
             r.steps = std::vector<search::RequestedTier>{{6, 6}, {6, 10}};
         }),
         "settings.steps: the tiers' ends must increase (6 h)"},
        {"no tier", with([](auto& r) { r.steps = std::vector<search::RequestedTier>{}; }),
         "settings.steps: 1 to 8 tiers"},
        {"refine above", with([](auto& r) { r.refine = 8.5; }), "settings.refine: 0.25 to 8"},
        {"refine below", with([](auto& r) { r.refine = 0.2; }), "settings.refine: 0.25 to 8"},
        {"box margin 0.5", with([](auto& r) { r.box_margin = 0.5; }), "settings.boxMargin: 1 to 180 degrees"},
        {"box margin 181", with([](auto& r) { r.box_margin = 181; }), "settings.boxMargin: 1 to 180 degrees"},
        {"substep 0.5", with([](auto& r) { r.substep_minutes = 0.5; }),
         "settings.substep: 0 (none) or 1 to 720 minutes"},
        {"substep 721", with([](auto& r) { r.substep_minutes = 721; }),
         "settings.substep: 0 (none) or 1 to 720 minutes"},
        {"order cost", with([](auto& r) { r.order_cost = -0.01; }), "settings.orderCost: 0 to 5 NM"},
        {"order cost 5.1", with([](auto& r) { r.order_cost = 5.1; }), "settings.orderCost: 0 to 5 NM"},
        {"mark step", with([](auto& r) { r.mark_step_minutes = 61; }),
         "settings.markStep: 0 (the schedule's steps) to 60 minutes"},
        {"mark step negative", with([](auto& r) { r.mark_step_minutes = -1; }),
         "settings.markStep: 0 (the schedule's steps) to 60 minutes"},
        {"infinite margin", with([](auto& r) { r.box_margin = kInf; }), "settings.boxMargin: 1 to 180 degrees"},
        // The checks run in order: steps before refine, refine before the margin.
        {"order", with([](auto& r) {
             // Three faults at once: 7 does not divide 60, 9 is above the refine limit of 8, and 0
             // is below the smallest margin of 1. The first check to fail gives the whole error.
             r.steps = std::vector<search::RequestedTier>{{std::nullopt, 7}};
             r.refine = 9;
             r.box_margin = 0;
         }),
         "settings.steps: 7 minutes is not a step (1 to 60 minutes dividing an hour, or 2, 3, 4, 6, 8 or 12 hours)"},
        {"order 2", with([](auto& r) {
             r.refine = 9;
             r.box_margin = 0;
         }),
         "settings.refine: 0.25 to 8"},
    };
    for (const auto& c : cases) {
        auto s = apply(c.request);
        ASSERT_FALSE(s) << c.name;
        EXPECT_EQ(s.error().chain(), c.message) << c.name;
    }
}

// These fields are clamped instead of refused: the maximum to 36 to 12,000, sectors to 36 up to
// the maximum, labels to 1 to 16 and fan to 10 to 180.
TEST(SettingsRequest, ClampsAndBounds) {
    struct Case {
        const char* name;
        SettingsRequest request;
        std::uint64_t max_sectors, sectors, growth, labels;
        double fan;
    };
    auto with = [](auto set) {
        SettingsRequest r;
        set(r);
        return r;
    };
    // Sectors and growth scale with the maximum, from 1,440 and 40 at 6,000. A maximum of 1,500 is
    // a quarter, giving 360 and 10; 50,000 is clamped to 12,000, giving 2,880 and 80. A maximum of
    // 36 would give 8.64 and 0.24, which are raised to 36 and 1. Giving sectors directly leaves
    // growth at 40.
    const std::vector<Case> cases = {
        {"max sectors 10", with([](auto& r) { r.max_sectors = 10; }), 36, 36, 1, 1, 110},
        {"max sectors 50000", with([](auto& r) { r.max_sectors = 50'000; }), 12'000, 2'880, 80, 1, 110},
        {"max sectors 1500", with([](auto& r) { r.max_sectors = 1'500; }), 1'500, 360, 10, 1, 110},
        {"sectors 20000", with([](auto& r) { r.sectors = 20'000; }), 6'000, 6'000, 40, 1, 110},
        {"sectors 1", with([](auto& r) { r.sectors = 1; }), 6'000, 36, 40, 1, 110},
        {"labels 0", with([](auto& r) { r.labels = 0; }), 6'000, 1'440, 40, 1, 110},
        {"labels 17", with([](auto& r) { r.labels = 17; }), 6'000, 1'440, 40, 16, 110},
        {"labels 16", with([](auto& r) { r.labels = 16; }), 6'000, 1'440, 40, 16, 110},
        {"fan 5", with([](auto& r) { r.fan = 5; }), 6'000, 1'440, 40, 1, 10},
        {"fan 200", with([](auto& r) { r.fan = 200; }), 6'000, 1'440, 40, 1, 180},
        {"fan 90", with([](auto& r) { r.fan = 90; }), 6'000, 1'440, 40, 1, 90},
    };
    for (const auto& c : cases) {
        auto s = apply(c.request);
        ASSERT_TRUE(s) << c.name << ": " << s.error().chain();
        // All five fields are checked for each row, so a clamp that leaks into a neighbouring
        // field is caught.
        EXPECT_EQ(s->max_sectors, c.max_sectors) << c.name;
        EXPECT_EQ(s->sectors, c.sectors) << c.name;
        EXPECT_EQ(s->sector_growth, c.growth) << c.name;
        EXPECT_EQ(s->labels, c.labels) << c.name;
        EXPECT_EQ(s->fan, c.fan) << c.name;
    }
}

TEST(SettingsRequest, RefineAndSubsteps) {
    SettingsRequest r;
    r.refine = 2;
    auto halved = apply(r);
    ASSERT_TRUE(halved);
    EXPECT_EQ(halved->substep, 1'800);
    EXPECT_EQ(halved->mark_step, 300);

    // The same request is built up through this test, so refine stays at 2 from here on. Given
    // minutes become seconds: 60 gives 3,600 and 10 gives 600.
    r.substep_minutes = 60;
    r.mark_step_minutes = 10;
    auto given = apply(r);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->substep, 3'600);  // a given substep is not divided
    EXPECT_EQ(given->mark_step, 600);
    EXPECT_EQ(given->first_step, 300);

    // refine divides the tiers as they stand after the request's steps.
    r.steps = std::vector<search::RequestedTier>{{std::nullopt, 5}};
    auto stepped = apply(r);
    ASSERT_TRUE(stepped);
    // The 5-minute step is 300 s, halved to 150 s. A tier without an end runs to infinity.
    EXPECT_EQ(stepped->steps, (std::vector<search::StepTier>{{kInf, 150}}));

    // Values exactly on their limits are accepted. Zero for the substep and mark step comes
    // through as 0, although a substep of 0.5 is refused.
    SettingsRequest edges;
    edges.refine = 8;
    edges.substep_minutes = 0;
    edges.box_margin = 180;
    edges.order_cost = 5;
    edges.mark_step_minutes = 0;
    auto e = apply(edges);
    ASSERT_TRUE(e) << e.error().chain();
    EXPECT_EQ(e->substep, 0);
    EXPECT_EQ(e->box_margin, 180);
    EXPECT_EQ(e->order_cost, 5);
    EXPECT_EQ(e->mark_step, 0);
}

TEST(SettingsRequest, SwitchesAndLatitudes) {
    // The latitude bounds are set on the base so that the test can tell a kept bound from a
    // cleared one.
    auto base = search::SearchSettings::defaults();
    base.lat_min = -40;
    base.lat_max = 40;

    SettingsRequest r;
    r.tack_key = false;
    r.whole_degrees = false;
    r.course = false;
    r.midpoint = false;
    r.lat_min = -10;
    auto s = apply_settings_request(base, r);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->tack_key);
    EXPECT_FALSE(s->whole_degrees);
    EXPECT_FALSE(s->course);
    EXPECT_FALSE(s->midpoint);
    EXPECT_EQ(s->lat_min, -10);
    // Unlike the other absent fields, a missing latitude bound does not fall back to the base: its
    // 40 is dropped. A caller must send both bounds to keep both.
    EXPECT_EQ(s->lat_max, std::nullopt);  // an absent bound is unset
}

}  // namespace
}  // namespace mrv::api
