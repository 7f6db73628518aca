/*
 * Checks that run_spans adds one time span per run, from first to last lead, in the order given.
 */
#include <gtest/gtest.h>

#include "support/wind_source_fixture.hpp"
#include "wind/run_window.hpp"

namespace mrv::wind {
namespace {

using namespace wind_fixture;

TEST(RunSpans, AppendsEachRunsLeadWindowInOrder) {
    const std::vector<wind::SharedRun> runs{steady_run(12, {0, 6, 384}, {1, 0}), steady_run(6, {3, 9}, {1, 0})};
    // The span already present must survive, as the function appends.
    std::vector<TimeSpan> out{{1, 2}};
    run_spans(runs, out);
    // 384 h * 3600 = 1382400 s; leads 3 and 9 after 06Z give 09Z to 15Z.
    EXPECT_EQ(out, (std::vector<TimeSpan>{{1, 2}, {at(12), at(12) + 1382400}, {at(9), at(15)}}));
    EXPECT_EQ(cycle_seconds(*runs[0]), 1789041600);  // 2026-09-10T12Z
}

}  // namespace
}  // namespace mrv::wind
