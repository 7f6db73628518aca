#pragma once
// The game's races: where the race list comes from and is saved, the races built from it
// (rebuilt when the saved file's modification time changes), what it left out, its last error,
// and the zones kept from players' games. The state sits behind the race list's own mutex.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time_forms.hpp"
#include "boat/race.hpp"
#include "boat/rules.hpp"
#include "feed/kept_zones.hpp"

namespace mrv::feed {

using SharedRaces = std::shared_ptr<const std::vector<boat::Race>>;

struct RaceListState {
    // Of the last successful build, without kept zones; the same list as `shared` while no race
    // takes kept zones.
    SharedRaces races = std::make_shared<const std::vector<boat::Race>>();
    std::vector<std::string> left_out;
    // A build's failure is cleared by the next successful build; a download's stays until a
    // download succeeds. The build's, when there is one, is the one reported.
    std::optional<std::string> build_error;
    std::optional<std::string> download_error;
    SharedRaces shared = std::make_shared<const std::vector<boat::Race>>();
    KeptZonesMap kept;
    std::optional<std::filesystem::file_time_type> read_at;
    std::optional<Instant> fetched;

    [[nodiscard]] std::optional<std::string> error() const { return build_error ? build_error : download_error; }
};

struct RaceList {
    std::filesystem::path list_path;
    std::filesystem::path zones_path;
    std::optional<std::string> address;  // the source, when it is an http(s) address
    std::optional<std::string> copy_address;  // the file host's copy of the list
    std::unique_ptr<std::mutex> mutex = std::make_unique<std::mutex>();
    // Held by a zones post from its checks to the installation of its zones, so that two posts
    // neither lose each other's change nor both pass the once-a-day rule.
    std::unique_ptr<std::mutex> posts = std::make_unique<std::mutex>();
    RaceListState state;  // under `mutex`
};

// Whether a source names an address: it begins with "http://" or "https://", in lower case.
bool is_list_address(std::string_view source);

// The race list of a configured source, with the kept zones read from <data_dir>/races/zones.json.
// The list itself is read at the first question about the races.
RaceList load_race_list(std::string_view source, const std::filesystem::path& data_dir,
                        const std::optional<std::string>& files_url);

// The races, rebuilt first when the list file's modification time changed since it was read.
SharedRaces build_races(RaceList& list, const boat::Rules& rules, Instant now);

// A copy of the race of exactly this id (ids are lower case), after build_races.
std::optional<boat::Race> find_race(RaceList& list, const boat::Rules& rules, std::string_view id, Instant now);

// The races, each with the kept zones of its id when it has none of its own.
SharedRaces attach_kept_zones(const SharedRaces& races, const KeptZonesMap& kept);

}  // namespace mrv::feed
