#pragma once
// What the weather supply owns: the catalogue, the GFS runs it publishes, the land index, the
// fetch plan, the race list and the downloads' status. Each part that changes after start sits
// behind the named lock declared just before it; the others are written once at start and only
// read afterwards. The API holds it inside its own state and reads it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/named_lock.hpp"
#include "feed/fetch_plan.hpp"
#include "feed/fetch_status.hpp"
#include "feed/on_demand.hpp"
#include "feed/race_list.hpp"
#include "feed/utc_clock.hpp"
#include "feed/wake_signal.hpp"
#include "fetch/shared_catalogue.hpp"
#include "land/land_index.hpp"
#include "wind/run.hpp"
#include "wind/wind_store.hpp"

namespace mrv::feed {

using SharedLand = std::shared_ptr<const land::LandIndex>;

// Where the land index in force came from: the program's own copy, the data folder's (downloaded
// from the file host), or a file the land setting names.
enum class LandOrigin : std::uint8_t { none, packaged, downloaded, configured };

// Picks runs by model and cycle, for the caches of runs read from the archive.
using RunPick = std::function<bool(const wind::Run&)>;

// Whoever keeps runs of other models read from the archive (the API's cache): the supply tells it
// which runs it deleted or outgrew, and when to let the unused ones go. Empty: nobody keeps any.
struct KeptRuns {
    std::function<void(const RunPick&)> forget;
    std::function<void()> drop_unused;
};

struct FeedState {
    std::filesystem::path data_dir;
    std::filesystem::path store_dir;  // the same folder: the root of the catalogue's message files
    fetch::SharedCatalogue catalogue;  // "catalogue lock"

    NamedSharedMutex runs_lock{"runs lock"};
    wind::WindStore runs;
    std::uint64_t runs_kept = 1;  // the store is cut back to this many runs, oldest first

    NamedSharedMutex land_lock{"land lock"};
    SharedLand land;  // null while no land index is loaded
    LandOrigin land_origin = LandOrigin::none;

    std::optional<std::string> files_url;  // not blank; stored untrimmed

    // carries its own "fetch status" lock
    FetchStatus fetch_status;

    NamedSharedMutex plan_lock{"plan lock"};
    FetchPlan plan;
    WakeSignal wake{};

    RaceList races;
    OnDemandHandle on_demand;  // null: no on-demand worker
    bool land_is_default = false;  // the configured land is "f"
    bool land_off = false;  // the configured land is "none": routes go without land
    bool fetching = false;

    UtcClock clock;  // every reading of the present time in the API and the supply

    KeptRuns kept_runs;
};

// The source text of the loaded land index; none while none is loaded.
std::optional<std::string> land_description(const FeedState& state);
// Where the loaded land index came from, as the API says it ("packaged", "downloaded",
// "configured"); none while none is loaded.
std::optional<std::string> land_from(const FeedState& state);
// A new reference to the loaded land index, or null.
SharedLand land_index(const FeedState& state);
// A copy of the fetch plan.
FetchPlan current_plan(const FeedState& state);
// A copy of the plan's GFS lead hours.
fetch::LeadList plan_gfs_leads(const FeedState& state);
// Tells the keeper of archived runs to drop the picked ones, if anyone keeps any.
void forget_runs(const FeedState& state, const RunPick& pick);
// Tells the keeper of archived runs to drop those unused for long, if anyone keeps any.
void drop_unused_runs(const FeedState& state);

}  // namespace mrv::feed
