#pragma once
// What the API knows of the player's game: the latest of each thing the extension sent, in
// memory only (a restart begins empty), behind "game lock".
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "api/game/game_records.hpp"
#include "api/game/sail_check.hpp"
#include "base/time_forms.hpp"

namespace mrv::api {

// Something the extension sent stays current for this long after it was received.
inline constexpr std::chrono::seconds kCurrentWindow{150};

// Whether something received at `received` is still current at `now`: at most 150 s elapsed,
// or received "later" than now (the clock was set back).
inline bool is_current(Instant received, Instant now) { return now - received <= kCurrentWindow; }

struct GameState {
    GameState() = default;
    explicit GameState(Instant start) : up_since(start) {}

    Instant up_since{};  // when the API state was built
    std::optional<GameBoat> boat;
    Instant received_at{};  // kept with `boat`
    std::optional<ExtensionStatus> extension;
    Instant extension_at{};  // kept with `extension`
    std::optional<GameTrack> track;
    // Shared, so that a read takes it under the lock in no time and writes its answer after.
    std::shared_ptr<const GameFleet> fleet;
    std::optional<std::pair<Why, Instant>> off;  // the DELETE's reason and time
    std::optional<Instant> heard_at;
    std::optional<std::pair<GameWind, Instant>> wind;  // with its receive time
    std::optional<SailCheck> last_check;  // of the latest new boat
};

}  // namespace mrv::api
