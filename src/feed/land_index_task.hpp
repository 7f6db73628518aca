#pragma once
// The download of the default land index from the maker's file host when it is missing: the
// digest published beside it, the file streamed through a part file and checked, then loaded
// and installed in the state. Progress and the last failure go to the fetch status under
// "land"; a failed attempt is tried again a minute later, until the index is installed.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "feed/feed_state.hpp"

namespace mrv::feed {

inline constexpr std::string_view kLandStatusKey = "land";
inline constexpr std::chrono::seconds kLandRetry{60};
inline constexpr std::chrono::seconds kLandRequestTimeout{3600};

// The index file, its address and its digest's address, relative to the data directory and
// the file host.
inline constexpr std::string_view kLandIndexPath = "land/land-f.bin";

// A file host is configured, the land setting is the default one and the data folder's index is
// not loaded (none is, or the program's own copy stands in): the download runs.
bool land_download_wanted(const FeedState& state);
// The same while no index at all is loaded: what the API reports as pending, since routes wait
// for land only then.
bool land_download_pending(const FeedState& state);

// Reads the land index ("f") from the data directory: what build_state's loader gives.
using LandLoader = std::function<Result<SharedLand>(const std::filesystem::path& data_dir)>;
Result<SharedLand> load_default_land(const std::filesystem::path& data_dir);

// How the task waits between attempts; tests give one that returns at once.
using LandRetryWait = std::function<void(std::chrono::seconds)>;

// One attempt: the file found, else downloaded, then loaded and installed. A file that does
// not load is moved aside to "land-f.bin.bad" so that the next attempt downloads it again.
Result<void> land_index_attempt(const std::string& files_url, FeedState& state, const LandLoader& load);

// Attempts until one installs the index, waiting kLandRetry after each failure.
void download_land_index(std::string files_url, std::shared_ptr<FeedState> state, const LandRetryWait& wait,
                         const LandLoader& load = load_default_land);

// When the download is wanted, starts it on a thread of its own, which ends once the index is
// installed; otherwise does nothing.
void land_index_task(std::shared_ptr<FeedState> state);

}  // namespace mrv::feed
