#pragma once
// The API's one shared state, built once at start by build_state and shared by reference count
// with the router, the fetch loop, the land index download and the program. Each part that
// changes after start sits behind the named lock declared just before it; the others are
// written once at start and only read afterwards.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "api/fetch_plan.hpp"
#include "api/fetch_status.hpp"
#include "api/game_log.hpp"
#include "api/game_state.hpp"
#include "api/held_routes.hpp"
#include "api/on_demand.hpp"
#include "api/others_cache.hpp"
#include "api/race_list.hpp"
#include "api/routing_map.hpp"
#include "api/utc_clock.hpp"
#include "api/wake_signal.hpp"
#include "base/named_lock.hpp"
#include "boat/rules.hpp"
#include "fetch/shared_catalogue.hpp"
#include "fields/field_cache.hpp"
#include "http/game_origins.hpp"
#include "land/land_index.hpp"
#include "wind/wind_store.hpp"

namespace mrv::api {

using SharedLand = std::shared_ptr<const land::LandIndex>;

// Where the land index in force came from: the program's own copy, the data folder's (downloaded
// from the file host), or a file the land setting names.
enum class LandOrigin : std::uint8_t { none, packaged, downloaded, configured };

struct ApiState {
    std::filesystem::path data_dir;
    std::filesystem::path store_dir;  // the same folder: the root of the catalogue's message files
    fetch::SharedCatalogue catalogue;  // "catalogue lock"

    NamedSharedMutex runs_lock{"runs lock"};
    wind::WindStore runs;
    std::uint64_t runs_kept = 1;  // the store is cut back to this many runs, oldest first

    boat::Rules rules;

    NamedSharedMutex land_lock{"land lock"};
    SharedLand land;  // null while no land index is loaded
    LandOrigin land_origin = LandOrigin::none;

    std::optional<std::string> files_url;  // not blank; stored untrimmed

    // carries its own "fetch status" lock
    FetchStatus fetch_status;

    NamedMutex others_lock{"others lock"};
    OthersCache others;

    NamedSharedMutex plan_lock{"plan lock"};
    FetchPlan plan;
    WakeSignal wake{};

    NamedMutex routes_lock{"routes lock"};
    HeldRoutes routes;

    std::optional<std::filesystem::path> lab_dir;

    NamedMutex routing_lock{"routing lock"};
    RoutingMap routing;

    std::int64_t start = 0;  // whole seconds since 1970 when the state was built

    NamedMutex fields_lock{"fields lock"};
    fields::FieldCache fields;

    NamedMutex game_lock{"game lock"};
    GameState game;

    GameLog game_log;
    http::GameOrigins game_origins;  // the sites the extension's routes answer
    RaceList races;
    OnDemandHandle on_demand;  // null: no on-demand worker
    bool land_is_default = false;  // the configured land is "f"
    bool land_off = false;  // the configured land is "none": routes go without land
    bool fetching = false;

    UtcClock clock;  // every reading of the present time in the API
};

// The source text of the loaded land index; none while none is loaded.
std::optional<std::string> land_description(const ApiState& state);
// Where the loaded land index came from, as the API says it ("packaged", "downloaded",
// "configured"); none while none is loaded.
std::optional<std::string> land_from(const ApiState& state);
// A new reference to the loaded land index, or null.
SharedLand land_index(const ApiState& state);
// A copy of the fetch plan.
FetchPlan current_plan(const ApiState& state);
// A copy of the plan's GFS lead hours.
fetch::LeadList plan_gfs_leads(const ApiState& state);

}  // namespace mrv::api
