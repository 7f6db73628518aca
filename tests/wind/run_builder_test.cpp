/*
 * Checks that a run assembled lead by lead equals one built in a single step by Run::from_fields.
 * Each test makes a RunBuilder with a cycle, a lead count and a flag for keeping pressure, hands
 * it leads by index through add, and ends with finish, which is called on an rvalue. Bad fields
 * are refused by add at once, while faults of the whole run, such as unordered leads or none, come
 * out of finish.
 */
#include "wind/run_builder.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "run_fixture.hpp"
#include "wind/lead_fields.hpp"

namespace mrv::wind {
namespace {

using fixture::kCycle;

// Six points per lead, matching the fixture's 3 by 2 grid, with each value depending on lead and
// point so that a misplaced lead or point shows up. Lead 3 at point 5 has u = 3 + 1.85 = 4.85 and
// v = -1.5 - 5.5 = -7, with pressure 100150 throughout.
std::vector<LeadFields> varied(std::initializer_list<long long> hours, bool msl = true) {
    std::vector<LeadFields> out;
    for (long long h : hours) {
        LeadFields f = fixture::lead(h, 0, 0, msl ? std::optional<float>(100000 + 50 * h) : std::nullopt);
        for (std::size_t i = 0; i < 6; ++i) {
            f.u.values[i] = float(h) + 0.37f * float(i);
            f.v.values[i] = -float(h) * 0.5f - 1.1f * float(i);
        }
        out.push_back(std::move(f));
    }
    return out;
}

TEST(RunBuilder, LeadsAddedInAnyOrderFromThreadsMakeTheSameRun) {
    auto want = Run::from_fields(kCycle, varied({0, 3, 6, 9, 12}));
    ASSERT_TRUE(want) << want.error().chain();
    RunBuilder builder(kCycle, 5, true);
    auto fields = varied({0, 3, 6, 9, 12});
    {
        // The jthreads join when this block closes, so every add has returned before finish runs.
        std::vector<std::jthread> threads;
        for (std::size_t i : {4u, 1u, 3u, 0u, 2u}) {
            // The index is captured by value because the loop variable changes while threads run;
            // each thread moves from its own element, so they share only the builder.
            threads.emplace_back([&, i] { EXPECT_TRUE(builder.add(i, std::move(fields[i]))); });
        }
    }
    auto run = std::move(builder).finish();
    ASSERT_TRUE(run) << run.error().chain();
    EXPECT_EQ(run->leads, want->leads);
    EXPECT_EQ(run->grid, want->grid);
    EXPECT_EQ(run->u, want->u);
    EXPECT_EQ(run->v, want->v);
    ASSERT_TRUE(run->msl);
    EXPECT_EQ(*run->msl, *want->msl);
    ASSERT_EQ(run->scales->size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ((*run->scales)[i].u_offset, (*want->scales)[i].u_offset);
        EXPECT_EQ((*run->scales)[i].v_step, (*want->scales)[i].v_step);
    }
}

TEST(RunBuilder, PressureDroppedWhenNotKept) {
    RunBuilder builder(kCycle, 2, false);
    auto fields = varied({0, 3});
    ASSERT_TRUE(builder.add(0, std::move(fields[0])));
    ASSERT_TRUE(builder.add(1, std::move(fields[1])));
    auto run = std::move(builder).finish();
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->msl);
    // The reference never had pressure, so dropping it must leave the wind encoding as it was.
    auto want = Run::from_fields(kCycle, varied({0, 3}, false));
    EXPECT_EQ(run->u, want->u);
}

TEST(RunBuilder, Refusals) {
    {
        RunBuilder builder(kCycle, 2, true);
        ASSERT_TRUE(builder.add(0, fixture::lead(0)));
        // These three fields agree with each other at 4 by 2, so the refusal can only come from
        // comparing them with the 3 by 2 grid of lead 0.
        LeadFields other{fixture::field("UGRD", 3, std::vector<float>(8, 1), 4, 2),
                         fixture::field("VGRD", 3, std::vector<float>(8, 1), 4, 2),
                         fixture::field("PRMSL", 3, std::vector<float>(8, 1e5f), 4, 2)};
        auto r = builder.add(1, std::move(other));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().chain(), "all fields of a run must share the grid");
    }
    {
        RunBuilder builder(kCycle, 1, true);
        LeadFields swapped = fixture::lead(0);
        // The names travel with the fields, so u now carries VGRD.
        std::swap(swapped.u, swapped.v);
        auto r = builder.add(0, std::move(swapped));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().chain(), "expected UGRD and VGRD, got VGRD and UGRD");
    }
    {
        RunBuilder builder(kCycle, 2, false);
        // Both adds succeed although the hours fall; the order is judged in finish, once the leads
        // are together.
        ASSERT_TRUE(builder.add(0, fixture::lead(6)));
        ASSERT_TRUE(builder.add(1, fixture::lead(3)));
        auto r = std::move(builder).finish();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().chain(), "leads must be strictly increasing: [6, 3]");
    }
    auto none = RunBuilder(kCycle, 0, true).finish();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().chain(), "no fields for the run of 2026-09-10 06:00:00 UTC");
}

}  // namespace
}  // namespace mrv::wind
