// The line of routes waiting for a search slot: work posted with a slot while one is free, kept
// in order without a thread past that, refused beyond the line's most, handed a slot as one is
// given back, and let go at once, without a slot, when its route is stopped while it waits.
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/routes/route_queue.hpp"

namespace mrv::api::test {
namespace {

// A queue whose posted work is kept here, to be run when the test says.
struct Line {
    std::vector<std::move_only_function<void()>> posted;
    RouteQueue queue{2, 3, [this](std::move_only_function<void()> work) { posted.push_back(std::move(work)); }};
    std::vector<std::string> ran;  // "name" with a slot, "name-" without
    std::vector<RouteQueue::Slot> held;

    std::optional<std::size_t> enter(const std::string& name, std::stop_token stop = {}, const void* key = nullptr) {
        return queue.enter(
            [this, name](RouteQueue::Slot slot) {
                ran.push_back(slot ? name : name + "-");
                if (slot) held.push_back(std::move(slot));
            },
            std::move(stop), key);
    }
    // Runs what was posted so far.
    void run_posted() {
        auto now = std::move(posted);
        posted.clear();
        for (auto& work : now) work();
    }
};

TEST(RouteQueue, SlotsThenTheLineInOrder) {
    Line line;
    int keys[5];
    for (int i = 0; i < 5; ++i) EXPECT_EQ(line.enter("r" + std::to_string(i), {}, &keys[i]), std::nullopt);
    EXPECT_EQ(line.posted.size(), 2u);  // two slots: the other three wait, holding nothing
    EXPECT_EQ(line.queue.waiting(), 3u);
    EXPECT_EQ(line.queue.place_of(&keys[0]), std::nullopt);
    EXPECT_EQ(line.queue.place_of(&keys[2]), 1u);
    EXPECT_EQ(line.queue.place_of(&keys[4]), 3u);
    EXPECT_EQ(line.queue.place_of(nullptr), std::nullopt);

    EXPECT_EQ(line.enter("r5"), 3u);  // the line is full: refused with the number waiting
    line.run_posted();
    EXPECT_EQ(line.ran, (std::vector<std::string>{"r0", "r1"}));
    EXPECT_FALSE(line.queue.try_take());

    // A slot given back goes straight to the first route waiting; the others move up.
    line.held.front().give_back();
    EXPECT_EQ(line.queue.waiting(), 2u);
    EXPECT_EQ(line.queue.place_of(&keys[3]), 1u);
    line.run_posted();
    EXPECT_EQ(line.ran.back(), "r2");
    EXPECT_EQ(line.enter("r6"), std::nullopt);  // room in the line again
    EXPECT_EQ(line.queue.waiting(), 3u);

    // Every slot back: each waiting route runs, in order, and then the slots are free.
    while (!line.held.empty() || !line.posted.empty()) {
        line.held.clear();
        line.run_posted();
    }
    EXPECT_EQ(line.ran, (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4", "r6"}));
    EXPECT_EQ(line.queue.waiting(), 0u);
    auto a = line.queue.try_take();
    auto b = line.queue.try_take();
    EXPECT_TRUE(a && b);
    EXPECT_FALSE(line.queue.try_take());
}

TEST(RouteQueue, AStoppedRouteLeavesTheLineAtOnce) {
    Line line;
    line.held.push_back(line.queue.try_take());
    line.held.push_back(line.queue.try_take());
    std::stop_source first, second;
    int keys[2];
    line.enter("w1", first.get_token(), &keys[0]);
    line.enter("w2", second.get_token(), &keys[1]);
    EXPECT_TRUE(line.posted.empty());

    first.request_stop();
    EXPECT_EQ(line.queue.waiting(), 1u);
    EXPECT_EQ(line.queue.place_of(&keys[1]), 1u);
    line.run_posted();
    EXPECT_EQ(line.ran, (std::vector<std::string>{"w1-"}));  // posted without a slot

    // Stopped before it enters a full house: posted at once, without a slot, never waiting.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(line.enter("s", stopped.get_token()), std::nullopt);
    EXPECT_EQ(line.queue.waiting(), 1u);
    line.run_posted();
    EXPECT_EQ(line.ran.back(), "s-");

    // The slots were never taken by the stopped routes: the one still waiting gets the next.
    line.held.pop_back();
    line.run_posted();
    EXPECT_EQ(line.ran.back(), "w2");
    second.request_stop();  // after it left the line: nothing happens
    EXPECT_TRUE(line.posted.empty());
}

}  // namespace
}  // namespace mrv::api::test
