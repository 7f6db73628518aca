// A search's control: a stop asked from another thread, progress written stage by stage, and
// two searches on two threads each with its own control.
#include "search/search_control.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "route_search_fixture.hpp"
#include "search/route_search.hpp"

namespace mrv::search {
namespace {

using namespace search_fixture;
using wind::wind_fixture::at;

// East from the equator in a wind from the north, towards a point `lon` degrees east.
SearchStart eastward_within(double time, double lon, double hours) {
    SearchStart s = start_at(time, 0, 0, 90, -90);
    s.destination_lat = 0;
    s.destination_lon = lon;
    s.destination_radius = 0.5;
    s.time_limit = time + hours * 3600;
    return s;
}

// A suite of its own: the thread sanitizer's CI stage runs it by name (a few stages, seconds under
// the sanitizer, where the other searches here take minutes).
TEST(SearchStop, FromAnotherThreadEndsTheSearchStopped) {
    // Minute steps over five days: thousands of stages, so the stop, asked as soon as the first
    // stage has reported, is seen long before the search could end by itself.
    const wind::WindSource wind = uniform_wind(0, 15, 130);
    SearchSettings settings = light_settings();
    settings.steps = {{std::numeric_limits<double>::infinity(), 60}};
    settings.first_step = 0;
    const SearchStart start = eastward_within(at(10), 30, 120);
    std::stop_source stop;
    const auto progress = std::make_shared<LiveProgress>();
    const SearchControl control{stop.get_token(), progress, std::chrono::milliseconds(0)};

    SearchResult r;
    std::jthread searching([&] { r = search_direct(flat_boat(), wind, start, settings, {}, control); });
    for (bool reported = false; !reported; std::this_thread::yield()) {
        reported = progress->lock()->time > start.start.time;
    }
    stop.request_stop();
    searching.join();

    EXPECT_EQ(r.reason, EndReason::Stopped);
    EXPECT_GE(r.isochrones_computed, 1u);
    EXPECT_LT(r.end_time, start.time_limit);
}

TEST(SearchControl, ProgressReportsEveryWholeHourInStageOrder) {
    const wind::WindSource wind = uniform_wind(0, 15);
    const SearchStart start = eastward_within(at(10), 5, 6);
    const auto progress = std::make_shared<LiveProgress>();
    const SearchResult r = search_direct(flat_boat(), wind, start, light_settings(), {},
                                         SearchControl{{}, progress, std::chrono::milliseconds(0)});
    ASSERT_EQ(r.reason, EndReason::LengthReached);

    // With no interval every stage writes: the lines drawn are the whole-hour isochrones, each
    // once, in the order the stages made them, and the last write is the last stage's.
    std::vector<double> whole_hours;
    for (std::size_t k = 1; k < r.isochrones.size(); ++k) {
        if (std::fmod(std::round(r.isochrones[k].time), 3600.0) == 0.0) whole_hours.push_back(r.isochrones[k].time);
    }
    auto live = progress->lock();
    EXPECT_EQ(live->search, 1u);
    ASSERT_EQ(live->isochrone_lines.size(), whole_hours.size());
    for (std::size_t k = 0; k < whole_hours.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(live->isochrone_lines[k].time, whole_hours[k]);
    }
    EXPECT_EQ(live->time, r.isochrones.back().time);
    EXPECT_FALSE(live->live_path.empty());
}

TEST(SearchControl, TwoSearchesOnTwoThreadsKeepTheirOwnControls) {
    const wind::WindSource wind = uniform_wind(0, 15);
    const SearchStart start = eastward_within(at(10), 5, 6);
    struct Run {
        const char* name;
        bool stop;
        std::stop_source source;
        std::shared_ptr<LiveProgress> progress;
        SearchResult result;
    };
    Run runs[2] = {{"stopped before it starts", true, {}, std::make_shared<LiveProgress>(), {}},
                   {"left to run", false, {}, std::make_shared<LiveProgress>(), {}}};
    runs[0].source.request_stop();
    {
        std::vector<std::jthread> threads;
        for (Run& run : runs) {
            threads.emplace_back([&run, &wind, &start] {
                const SearchControl control{run.source.get_token(), run.progress, std::chrono::milliseconds(0)};
                run.result = search_direct(flat_boat(), wind, start, light_settings(), {}, control);
            });
        }
    }
    for (Run& run : runs) {
        SCOPED_TRACE(run.name);
        auto live = run.progress->lock();
        EXPECT_EQ(live->search, 1u);  // each progress saw its own search only
        if (run.stop) {
            EXPECT_EQ(run.result.reason, EndReason::Stopped);
            EXPECT_EQ(run.result.isochrones_computed, 0u);
            EXPECT_TRUE(live->isochrone_lines.empty());
        } else {
            EXPECT_EQ(run.result.reason, EndReason::LengthReached);
            EXPECT_GT(run.result.isochrones_computed, 0u);
            EXPECT_FALSE(live->isochrone_lines.empty());
            EXPECT_EQ(live->time, run.result.isochrones.back().time);
        }
    }
}

}  // namespace
}  // namespace mrv::search
