#pragma once
// What the game's extension told the API, beside its lock, with the log of it and the game's
// web origins whose requests the extension's routes answer (both written once at start).
#include "api/game/game_log.hpp"
#include "api/game/game_state.hpp"
#include "base/named_lock.hpp"
#include "http/game_origins.hpp"

namespace mrv::api {

struct GameStore {
    NamedMutex game_lock{"game lock"};
    GameState state;

    GameLog log;
    http::GameOrigins origins;  // the sites the extension's routes answer
};

}  // namespace mrv::api
