#pragma once
// The daily download of the race list when its source is an address: at start when the saved
// copy is missing or a day old, then at 00:00:30 UTC every day, retried hourly until 23:00 UTC.
// The outcome goes into the race list (`fetched` or the download's error); the races are rebuilt
// from the new file at the next question, its modification time having changed.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "feed/feed_state.hpp"

namespace mrv::feed {

// The wait from `now` to 00:00:30 UTC of the next day (60 s were it negative).
std::chrono::nanoseconds next_race_list_fetch(Instant now);

// How long ago the file was modified; none when its status cannot be read or it lies ahead.
std::optional<std::chrono::nanoseconds> file_age(const std::filesystem::path& path, Instant now);

// Whether the task downloads at once: no saved list, or one older than a day.
bool race_list_due(const std::filesystem::path& list_path, Instant now);

// How the task waits; tests give one that returns at once.
using RaceListWait = std::function<void(std::chrono::nanoseconds)>;

// One pass: the address, else the file host's copy, saved through races/list.part; retried
// every hour after a failure until 23:00 UTC. True when it succeeded.
bool fetch_race_list(FeedState& state, const RaceListWait& wait);

// Starts the task on a thread of its own when the race list has an address; it never ends.
void start_race_list_task(std::shared_ptr<FeedState> state);

}  // namespace mrv::feed
