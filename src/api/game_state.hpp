#pragma once
// What the API knows of the player's game. Nothing is received yet at start; the time of start
// is kept, from which the link's silences are counted.
#include "base/time_forms.hpp"

namespace mrv::api {

struct GameState {
    Instant since{};
};

}  // namespace mrv::api
