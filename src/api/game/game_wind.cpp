/*
 * Checks, compares and reports the wind update times the extension posts. A post passes
 * check_game_wind() first, then accept_game_wind() keeps it only if later() puts it after the held
 * pair. Cycles are not stored but worked out from the update times whenever they are written. The
 * state functions take no lock themselves: the caller holds it.
 */
#include "api/game/game_wind.hpp"

#include <chrono>

#include <fmt/format.h>

namespace mrv::api {

namespace {

using namespace std::chrono;

constexpr seconds kUpdateLag{12600};
constexpr seconds kCycleStep{21600};
constexpr seconds kAhead{86400};
const Instant kFirstGameDay = sys_days(year(2020) / 1 / 1);

std::optional<http::ApiError> check_time(std::string_view key, Instant t, Instant now) {
    // Both ends are allowed: the very start of 2020 and exactly 24 h after `now` pass.
    if (t >= kFirstGameDay && t <= now + kAhead) return std::nullopt;
    return http::bad_request(fmt::format("{} {}: not a time of the game's", key, utc_seconds_text(t)));
}

// An absent fine update is earlier than any present one.
bool later(const GameWind& a, const GameWind& b) {
    // The main update decides; the fine one only breaks a tie. Equal pairs are not later.
    if (a.last_wind_update != b.last_wind_update) return a.last_wind_update > b.last_wind_update;
    if (!a.last_fine_wind_update) return false;
    return !b.last_fine_wind_update || *a.last_fine_wind_update > *b.last_fine_wind_update;
}

OrderedJson optional_time(const std::optional<Instant>& t, bool as_cycle) {
    if (!t) return nullptr;
    return game_time_text(as_cycle ? game_wind_cycle(*t) : *t);
}

}  // namespace

// For example, 10:15 less 3 h 30 min is 06:45, which gives 06:00, while 09:29 becomes 05:59 and
// gives 00:00.
Instant game_wind_cycle(Instant t) {
    const std::int64_t s = (floor<seconds>(t) - kUpdateLag).time_since_epoch().count();
    std::int64_t steps = s / kCycleStep.count();
    // Division rounds toward zero: for s = -1 it gives 0 steps, and the correction makes it -1,
    // which is 18:00 on 1969-12-31.
    if (s % kCycleStep.count() < 0) --steps;  // down, also before 1970
    return Instant(seconds(steps * kCycleStep.count()));
}

std::optional<http::ApiError> check_game_wind(const GameWind& wind, Instant now) {
    if (auto refused = check_time("lastWindUpdate", wind.last_wind_update, now)) return refused;
    if (wind.last_fine_wind_update) return check_time("lastFineWindUpdate", *wind.last_fine_wind_update, now);
    return std::nullopt;
}

bool accept_game_wind(GameState& game, const GameWind& posted, Instant now) {
    // A repeated pair is turned down, so the held one keeps its first receive time.
    if (game.wind && !later(posted, game.wind->first)) return false;
    game.wind = std::pair{posted, now};
    return true;
}

OrderedJson game_wind_record_json(const GameWind& wind) {
    OrderedJson out = OrderedJson::object();
    out["lastWindUpdate"] = game_time_text(wind.last_wind_update);
    if (wind.last_fine_wind_update) out["lastFineWindUpdate"] = game_time_text(*wind.last_fine_wind_update);
    return out;
}

OrderedJson game_wind_json(const GameWind& wind, Instant received_at) {
    OrderedJson out = OrderedJson::object();
    out["lastWindUpdate"] = game_time_text(wind.last_wind_update);
    out["cycle"] = game_time_text(game_wind_cycle(wind.last_wind_update));
    // Unlike in game_wind_record_json(), an absent fine update is written as null here, so both
    // its keys are present.
    out["lastFineWindUpdate"] = optional_time(wind.last_fine_wind_update, false);
    out["fineCycle"] = optional_time(wind.last_fine_wind_update, true);
    out["receivedAt"] = game_time_text(received_at);
    return out;
}

OrderedJson held_game_wind_json(const GameState& game) {
    if (!game.wind) return nullptr;
    return game_wind_json(game.wind->first, game.wind->second);
}

}  // namespace mrv::api
