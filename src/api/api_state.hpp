#pragma once
// The API's one shared state, built once at start by build_state and shared by reference count
// with the router, the weather supply's tasks and the program. It composes the stores, each with
// one owner and its locks beside what they guard: the supply's (`feed`), the other models' runs,
// the routes, the map's fields and the game's. The rest is written once at start and only read
// afterwards. An endpoint takes only the stores it uses; work that outlives a request holds each
// through a pointer that shares the state's ownership (`share`).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "api/field_store.hpp"
#include "api/game_store.hpp"
#include "api/others_store.hpp"
#include "api/route_store.hpp"
#include "boat/rules.hpp"
#include "feed/feed_state.hpp"

namespace mrv::api {

using feed::SharedLand;

struct ApiState {
    feed::FeedState feed;  // the weather supply's: runs, land, plan, races, downloads

    boat::Rules rules;

    OthersStore others;
    RouteStore routes;

    std::optional<std::filesystem::path> lab_dir;

    std::int64_t start = 0;  // whole seconds since 1970 when the state was built

    FieldStore fields;
    GameStore game;
};

// One part of a shared state, sharing the state's ownership: what a task that outlives the
// request keeps.
template <class Part>
std::shared_ptr<Part> share(const std::shared_ptr<ApiState>& state, Part ApiState::*part) {
    return {state, &(state.get()->*part)};
}

// The feed of a shared state, sharing its ownership: what the supply's tasks keep.
inline std::shared_ptr<feed::FeedState> feed_of(const std::shared_ptr<ApiState>& state) {
    return share(state, &ApiState::feed);
}

}  // namespace mrv::api
