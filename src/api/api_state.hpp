#pragma once
// The API's one shared state, built once at start by build_state and shared by reference count
// with the router, the weather supply's tasks and the program. The supply's part is its own
// (`feed`); each part here that changes after start sits behind the named lock declared just
// before it; the others are written once at start and only read afterwards.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "api/game_log.hpp"
#include "api/game_state.hpp"
#include "api/held_routes.hpp"
#include "api/others_cache.hpp"
#include "api/routing_map.hpp"
#include "base/named_lock.hpp"
#include "boat/rules.hpp"
#include "feed/feed_state.hpp"
#include "fields/field_cache.hpp"
#include "http/game_origins.hpp"

namespace mrv::api {

using feed::SharedLand;

struct ApiState {
    feed::FeedState feed;  // the weather supply's: runs, land, plan, races, downloads

    boat::Rules rules;

    NamedMutex others_lock{"others lock"};
    OthersCache others;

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
};

// The feed of a shared state, sharing its ownership: what the supply's tasks keep.
inline std::shared_ptr<feed::FeedState> feed_of(const std::shared_ptr<ApiState>& state) {
    return {state, &state->feed};
}

}  // namespace mrv::api
