#pragma once
// The game log: what the game sent, one JSON line per item in one file per UTC day, in the
// data directory's folder "game-watch", when the configuration asks for it. An item that repeats
// the last of its kind is skipped. Failures cost only the item at hand and are warned about once
// until a file is opened again; the callers are never told.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/named_lock.hpp"
#include "base/time_forms.hpp"

namespace mrv::api {

class GameLog {
public:
    using Clock = std::function<Instant()>;

    GameLog() = default;
    GameLog(std::filesystem::path directory, Clock clock)
        : directory_(std::move(directory)), clock_(std::move(clock)) {}
    GameLog(const GameLog&) = delete;
    GameLog& operator=(const GameLog&) = delete;
    ~GameLog();

    [[nodiscard]] bool on() const { return directory_.has_value(); }

    // Writes the line {"kind", "at", then the item's keys}, unless `repeat` is not empty and
    // equals the last repeat text written for the kind.
    void write(std::string_view kind, const std::string& repeat, const nlohmann::ordered_json& item);

private:
    void warn(const std::string& text);
    bool open_day(const std::string& date);
    void close_file();

    std::optional<std::filesystem::path> directory_;
    Clock clock_;
    NamedMutex lock_{"game log lock"};
    int fd_ = -1;
    std::string date_;
    std::map<std::string, std::string, std::less<>> last_;
    bool warned_ = false;
};

// A log writing to `directory`, which is created with the first item. Nothing is created now.
inline GameLog open_game_log(std::filesystem::path directory, GameLog::Clock clock) {
    return GameLog(std::move(directory), std::move(clock));
}
// A log that drops every item.
inline GameLog game_log_off() { return GameLog{}; }

inline void write_game_log(GameLog& log, std::string_view kind, const std::string& repeat,
                           const nlohmann::ordered_json& item) {
    log.write(kind, repeat, item);
}

}  // namespace mrv::api
