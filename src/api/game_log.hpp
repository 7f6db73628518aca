#pragma once
// The log of routes asked while the game's boat is known. Until the game link writes it, the log
// is off and writes nothing.
namespace mrv::api {

class GameLog {
public:
    [[nodiscard]] bool on() const { return false; }
};

inline GameLog game_log_off() { return GameLog{}; }

}  // namespace mrv::api
