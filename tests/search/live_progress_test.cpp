/*
 * Checks the progress record that a searching thread fills while another reads or adds to it.
 * Access goes through the guard returned by lock(), and the record is held by shared pointers that
 * drop_live_progress gives up one at a time.
 */
#include "search/live_progress.hpp"

#include <thread>

#include <gtest/gtest.h>

namespace mrv::search {
namespace {

TEST(LiveProgress, StartsEmpty) {
    LiveProgress p;
    auto s = p.lock();
    EXPECT_TRUE(s->isochrone_lines.empty());
    EXPECT_TRUE(s->live_path.empty());
    EXPECT_TRUE(s->prefix_path.empty());
    EXPECT_TRUE(s->stage.empty());
    EXPECT_EQ(s->time, 0);
    EXPECT_EQ(s->to_go, 0);
    EXPECT_EQ(s->remaining, 0);
    EXPECT_EQ(s->search, 0u);
}

TEST(LiveProgress, StageAndUpdatesFromAnotherThreadAreSeen) {
    auto p = std::make_shared<LiveProgress>();
    // The thread captures its own share by value. Each guard lasts one iteration, so both threads
    // take turns.
    std::jthread searcher([p] {
        p->set_stage("night");
        for (int i = 0; i < 1000; ++i) {
            auto s = p->lock();
            s->search += 1;
            s->live_path.push_back({double(i), 1, 2});
        }
    });
    for (int i = 0; i < 1000; ++i) {
        auto s = p->lock();
        s->isochrone_lines.push_back({double(i), {{{1, 2}, {3, 4}}}});
    }
    // Joining first makes the counts final; no guard is held here, so the searcher can finish.
    searcher.join();
    auto s = p->lock();
    EXPECT_EQ(s->stage, "night");
    EXPECT_EQ(s->search, 1000u);
    EXPECT_EQ(s->live_path.size(), 1000u);
    EXPECT_EQ(s->isochrone_lines.size(), 1000u);
}

TEST(LiveProgress, DropReleasesOneShare) {
    auto p = std::make_shared<LiveProgress>();
    std::weak_ptr<LiveProgress> watch = p;
    auto other = p;
    drop_live_progress(std::move(other));
    // The caller's pointer is left empty while p still owns the object.
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(watch.use_count(), 1);
    drop_live_progress(std::move(p));
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace mrv::search
