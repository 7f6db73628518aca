#pragma once
// Runs of the models other than GFS, read from the archive on request and kept for the next
// requests: at most two, the least recently used first. The owner holds "others lock" for
// every call. Beside the kept runs it knows the reads under way, so that requests that miss
// the same run wait for one decode instead of each making its own, and it bounds how many
// runs are decoded at once.
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fields/decode_slots.hpp"
#include "http/api_error.hpp"
#include "wind/run.hpp"
#include "wind/run_messages.hpp"

namespace mrv::api {

class OthersCache {
public:
    using Clock = std::chrono::steady_clock;
    using ClockFn = std::function<Clock::time_point()>;
    using DecodeFn = std::function<Result<wind::Run>(wind::RunMessages)>;
    using Outcome = http::ApiResult<wind::SharedRun>;

    static constexpr std::size_t kMaxRuns = 2;
    static constexpr std::chrono::seconds kUnused{1800};
    static constexpr std::size_t kDecodesAtOnce = 2;

    OthersCache() : OthersCache(Clock::now) {}
    // The monotonic clock of the last uses and the run decoder; tests give their own.
    explicit OthersCache(ClockFn clock, DecodeFn decode = nullptr);

    // The kept run of that model and cycle, made the most recently used; a hit never checks age.
    wind::SharedRun get(std::string_view model, wind::UtcTime cycle);
    // Keeps the run as the most recently used, in place of one of its model and cycle; then
    // drops the runs unused for 1800 s or more and the least recently used beyond two.
    void insert(wind::SharedRun run);
    // Drops the runs unused for 1800 s or more (a last use ahead of the clock stays).
    void drop_unused();
    // Drops every kept run (their users keep them).
    void clear();
    // Drops the kept runs the test picks (their users keep them).
    void remove_if(const std::function<bool(const wind::Run&)>& pick);
    // The kept runs, least recently used first.
    std::vector<wind::SharedRun> runs() const;

    // A read of a run under way: the first request to miss a run leads it, the others follow.
    struct Read {
        std::optional<std::promise<Outcome>> lead;  // set: this request reads the run
        std::shared_future<Outcome> outcome;  // what the read gives
    };
    // Joins the read of that run under way, or starts one led by the caller.
    Read join_read(std::string_view model, wind::UtcTime cycle);
    // The led read is over: later requests look in the kept runs again.
    void end_read(std::string_view model, wind::UtcTime cycle);
    // Requests waiting on another request's read now.
    std::size_t followers() const;

    Clock::time_point now() const { return clock_(); }
    const DecodeFn& decoder() const { return decode_; }
    // Taken by a read for its decode, outside "others lock".
    fields::DecodeSlots& slots() { return slots_; }

private:
    struct Entry {
        wind::SharedRun run;
        Clock::time_point used;
    };
    struct Flight {
        std::shared_future<Outcome> outcome;
        std::size_t followers = 0;
    };
    using Key = std::pair<std::string, wind::UtcTime>;

    ClockFn clock_;
    DecodeFn decode_;
    std::vector<Entry> entries_;
    std::map<Key, Flight, std::less<>> flights_;
    fields::DecodeSlots slots_{kDecodesAtOnce};
};

}  // namespace mrv::api
