/*
 * Checks the weather frames at two levels: blend_frames called directly on runs built in memory,
 * and get_frames answering a query from a store that holds such runs. In both, the frames are
 * boiled down to one short line of text each, so that a case states hour, cycle, lead and blend
 * together. The direct tests pick the step and the range and look at which hours get a frame. The
 * fixture's tests go through the query's checks first, then look at the object around the frames.
 */
#include "api/weather/frames.hpp"

#include <gtest/gtest.h>

#include "api/lookup_fixture.hpp"

namespace mrv::api {
namespace {

using testing_support::at;
using testing_support::cycle_at;
using testing_support::every;
using testing_support::instant_at;
using testing_support::LookupData;
using testing_support::memory_run;

// The cast drops any fraction of a second; the whole and half hours used here have none.
std::int64_t whole(double seconds) { return std::int64_t(seconds); }

// "hour cycle-hour/lead [blended-cycle-hour/lead weight]" for each frame.
std::vector<std::string> frame_lines(const nlohmann::ordered_json& frames) {
    std::vector<std::string> out;
    for (const auto& f : frames) {
        // Characters 11 and 12 of a time like 2026-09-10T12:00:00Z are its hour. The date is left
        // out, so frames a day apart would read the same.
        std::string line = f["valid"].get<std::string>().substr(11, 2) + " " +
                           f["cycle"].get<std::string>().substr(11, 2) + "/" + f["lead"].dump();
        // A frame that rests on one run has no "blend" key at all, and its line ends after the
        // lead. The weight is a double and is dumped as "1.0", which is how the wanted lines spell
        // it.
        if (f.contains("blend")) {
            line += " " + f["blend"]["cycle"].get<std::string>().substr(11, 2) + "/" + f["blend"]["lead"].dump() + " " +
                    f["blend"]["weight"].dump();
        }
        out.push_back(line);
    }
    return out;
}

// The six hours are the delay from a cycle's time until its run comes in force, so 06Z takes over
// at 12:00. A refused blend is thrown with its reason, which ends the test instead of leaving an
// empty result to be dereferenced.
wind::RunBlend blend_of(std::vector<wind::SharedRun> runs, std::uint32_t step) {
    auto blend = wind::RunBlend::make(std::move(runs), std::chrono::hours(6), step);
    if (!blend) throw std::runtime_error(blend.error().chain());
    return std::move(*blend);
}

// At 12:00 the run going out still has its full weight, 1.0, and at 15:00 it is gone. With step 1,
// 13:00 and 14:00 would need leads 13 and 14 of the 00Z run, which has only every third, so those
// hours get no frame although 06Z has leads 7 and 8. A range that starts and ends at 15:30 is
// widened to the whole hours around it, 15 and 16.
TEST(BlendFrames, EveryStoredLeadOnTheStepAndTheRunBlendedOut) {
    struct Case {
        const char* name;
        std::uint32_t step;
        double from, to;
        std::vector<std::string> want;
    };
    // 00Z every 3 hours, 06Z every hour: 06Z comes in force at 12:00 and is blended in until 15:00.
    const Case cases[] = {
        {"step 3", 3, 9, 18, {"09 00/9", "12 06/6 00/12 1.0", "15 06/9", "18 06/12"}},
        {"step 1: hours the 3-hourly run blended out lacks are dropped whole",
         1,
         9,
         16,
         {"09 00/9", "12 06/6 00/12 1.0", "15 06/9", "16 06/10"}},
        {"from equal to to on a whole hour", 3, 12, 12, {"12 06/6 00/12 1.0"}},
        {"from equal to to at half past", 1, 15.5, 15.5, {"15 06/9", "16 06/10"}},
    };
    const std::vector<wind::SharedRun> runs{memory_run(cycle_at(0), every(0, 384, 3)),
                                            memory_run(cycle_at(6), every(0, 48, 1))};
    // The step is fixed when a blend is made and is given again to blend_frames, so there is one
    // blend for each step and the loop pairs them.
    const wind::RunBlend b3 = blend_of(runs, 3), b1 = blend_of(runs, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wind::RunBlend& blend = c.step == 1 ? b1 : b3;
        EXPECT_EQ(frame_lines(blend_frames(blend, whole(at(c.from)), whole(at(c.to)), c.step)), c.want);
    }
}

TEST(BlendFrames, NoFrameWhereNoRunCovers) {
    // The only run begins at lead 6 and ends at lead 12. Of the hours 0 to 15 on the step, 0, 3
    // and 15 have no wind and are left out without an error.
    const wind::RunBlend blend = blend_of({memory_run(cycle_at(0), every(6, 12, 3))}, 3);
    EXPECT_EQ(frame_lines(blend_frames(blend, whole(at(0)), whole(at(15)), 3)),
              (std::vector<std::string>{"06 00/6", "09 00/9", "12 00/12"}));
}

class GetFrames : public ::testing::Test {
protected:
    // 13:00 lies after 12:00, when 06Z comes in force, and within the three hours in which 00Z is
    // blended out. insert is handed a Run of its own, copied from the shared one that memory_run
    // gives.
    void SetUp() override {
        data_.store().insert(wind::Run(*memory_run(cycle_at(0), every(0, 384, 3))));
        data_.store().insert(wind::Run(*memory_run(cycle_at(6), every(0, 120, 3))));
        data_.set_now(instant_at(13));
    }
    http::ApiResult<nlohmann::ordered_json> frames(FramesQuery q) { return get_frames(data_.lookup(), q); }
    LookupData data_;
};

TEST_F(GetFrames, ChecksInOrder) {
    struct Case {
        const char* name;
        FramesQuery query;
        std::optional<http::ApiError> want;  // none: answered
    };
    const std::string bad_step = "bad step 2: 3 (the game's steps) or 1 (every step a run has)";
    // The limit of 20 days is inclusive and is not rounded to seconds: one millisecond more is
    // refused. Exactly 20 days is answered although the longest run ends after 384 hours, or 16
    // days, because only the start has to be covered. A start at 12:00 the day before lies ahead
    // of the first cycle, 00Z, and is refused.
    const Case cases[] = {
        {"20 days and a second",
         {"2026-09-10T00:00:00Z", "2026-09-30T00:00:01Z", {}, {}},
         http::ApiError{"from and to are more than 20 days apart", 400}},
        {"20 days and a millisecond",
         {"2026-09-10T00:00:00Z", "2026-09-30T00:00:00.001Z", {}, {}},
         http::ApiError{"from and to are more than 20 days apart", 400}},
        {"exactly 20 days", {"2026-09-10T00:00:00Z", "2026-09-30T00:00:00Z", {}, {}}, std::nullopt},
        {"to a second before from",
         {"2026-09-10T12:00:00Z", "2026-09-10T11:59:59Z", {}, {}},
         http::ApiError{"to is before from", 400}},
        {"from equal to to", {"2026-09-10T12:00:00Z", "2026-09-10T12:00:00Z", {}, {}}, std::nullopt},
        {"no from, no to: 16 days from now", {}, std::nullopt},
        {"an unknown model",
         {{}, {}, "foo", {}},
         http::ApiError{"unknown model \"foo\" (gfs, ecmwf-ifs, ecmwf-aifs, aigfs, gdps, icon-eu)", 400}},
        {"NOW", {"NOW", {}, {}, {}}, http::ApiError{"bad time \"NOW\": use RFC 3339 like 2026-09-10T18:30:00Z", 400}},
        {"a bad to",
         {{}, "soon", {}, {}},
         http::ApiError{"bad time \"soon\": use RFC 3339 like 2026-09-10T18:30:00Z", 400}},
        {"step 2", {{}, {}, {}, 2}, http::ApiError{bad_step, 400}},
        {"a from no run covers",
         {"2026-09-09T12:00:00Z", "2026-09-10T12:00:00Z", {}, {}},
         http::ApiError{"no loaded run covers the start 2026-09-09 12:00 UTC", 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = frames(c.query);
        if (c.want) {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), *c.want);
        } else {
            EXPECT_TRUE(answer) << answer.error().message;
        }
    }
}

TEST_F(GetFrames, TheGamesFramesWithTheRunObject) {
    auto answer = frames({"2026-09-10T09:00:00Z", "2026-09-10T18:00:00Z", {}, {}});
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ((*answer)["model"], "gfs");
    EXPECT_EQ((*answer)["run"]["wind"], "game");
    // The query named no step, so this is the default of 3.
    EXPECT_EQ((*answer)["run"]["step"], 3);
    EXPECT_EQ(frame_lines((*answer)["frames"]),
              (std::vector<std::string>{"09 00/9", "12 06/6 00/12 1.0", "15 06/9", "18 06/12"}));
    // ordered_json keeps keys in the order they were added, so this fixes the order in the answer
    // as well as the set.
    std::vector<std::string> keys;
    for (const auto& [key, value] : answer->items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"model", "run", "frames"}));
}

TEST_F(GetFrames, AnotherModelHasNoFrames) {
    {
        // The insert is made under the lock, and the block ends the hold before the query below
        // runs.
        auto held = data_.others_lock().lock();
        data_.others().insert(memory_run(cycle_at(0), every(0, 48, 3), "ecmwf-ifs"));
    }
    data_.record_run("ecmwf-ifs", cycle_at(0), every(0, 48, 3));
    auto answer = frames({"2026-09-10T09:00:00Z", "2026-09-10T18:00:00Z", "ecmwf-ifs", {}});
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ((*answer)["model"], "ecmwf-ifs");
    EXPECT_EQ((*answer)["run"]["wind"], "newest");
    EXPECT_FALSE((*answer)["run"].contains("step"));
    // Another model is answered, not refused: its run object has no step, and frames is there as
    // an empty array.
    EXPECT_EQ((*answer)["frames"].dump(), "[]");
}

}  // namespace
}  // namespace mrv::api
