/*
 * Decides who may post, what a posted boat must look like and when it replaces the held one, then
 * writes the game state as JSON. A post passes require_loopback and check_game_boat before
 * accept_boat, which relies on the values being checked already. The GameState is shared by these
 * functions and takes no lock here, so the caller must guard it. Freshness is never stored: each
 * answer works it out from the receipt times and the `now` it is given.
 */
#include "api/game/game_link.hpp"

#include <arpa/inet.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "base/text_forms.hpp"

namespace mrv::api {

namespace {

// The address of "host:port" or "[v6]:port", without the port.
std::string peer_address(std::string_view peer) {
    // "[::1]:5000" has its "]" at index 4, so three characters from index 1 give "::1". Without a
    // "]" the rest of the text is taken and left to the address parser.
    if (peer.starts_with('[')) {
        const auto close = peer.find(']');
        return std::string(peer.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    const auto colon = peer.rfind(':');
    // Cuts the port only when there is a single colon. A bare "::1" has more than one and is
    // returned whole, since its last colon belongs to the address.
    if (colon != std::string_view::npos && peer.find(':') == colon) return std::string(peer.substr(0, colon));
    return std::string(peer);
}

// Only numeric addresses parse, so a host name or an empty peer is not loopback and ends in the
// 403.
bool is_loopback_address(const std::string& address) {
    std::array<unsigned char, 16> bytes{};
    if (inet_pton(AF_INET, address.c_str(), bytes.data()) == 1) return bytes[0] == 127;
    if (inet_pton(AF_INET6, address.c_str(), bytes.data()) != 1) return false;
    bool zeros = true;
    // Both accepted IPv6 forms begin with ten zero bytes, so other addresses end here.
    for (std::size_t i = 0; i < 10; ++i) zeros = zeros && bytes[i] == 0;
    if (!zeros) return false;
    if (bytes[10] == 0xff && bytes[11] == 0xff) return bytes[12] == 127;
    bool one = bytes[10] == 0 && bytes[11] == 0 && bytes[12] == 0 && bytes[13] == 0 && bytes[14] == 0;
    // The last byte separates ::1 from the all-zero address "::", which is refused.
    return one && bytes[15] == 1;
}

// Nine digits at most keeps the number within 32 bits.
bool all_digits(std::string_view text) {
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Two groups of 1 to 9 digits joined by one "_".
bool is_game_race(std::string_view race) {
    const auto sep = race.find('_');
    if (sep == std::string_view::npos || race.find('_', sep + 1) != std::string_view::npos) return false;
    return all_digits(race.substr(0, sep)) && all_digits(race.substr(sep + 1));
}

// NaN and infinity have no JSON form, and nlohmann would write them as null in the answers.
bool finite_or_absent(const std::optional<double>& value) { return !value || std::isfinite(*value); }

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: "é" is C3
// A9, and only C3 is counted. It does not check that the text is valid UTF-8.
std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++count;
    }
    return count;
}

// Two boats are the same player's when both have the same userId, or neither has one.
bool same_identity(const GameBoat& a, const GameBoat& b) { return a.user_id == b.user_id; }

// The boat, its receipt time and the cleared off reason change together. The sail check, track and
// fleet are not touched here.
void store_boat(GameState& game, const GameBoat& posted, Instant t) {
    game.boat = posted;
    game.received_at = t;
    game.off.reset();
}

}  // namespace

std::optional<http::ApiError> require_loopback(std::string_view peer) {
    if (is_loopback_address(peer_address(peer))) return std::nullopt;
    return http::ApiError{"the boat from the game comes from this computer's browser only", 403};
}

// Works on its own copy, so the caller must go on with the returned boat: the one it passed in
// keeps its unwrapped longitude.
http::ApiResult<GameBoat> check_game_boat(GameBoat boat) {
    if (!std::isfinite(boat.lat) || !std::isfinite(boat.lon) || std::abs(boat.lat) > 90 || std::abs(boat.lon) > 360) {
        return std::unexpected(http::bad_request(
            fmt::format("no boat at latitude {} longitude {}", plain_number(boat.lat), plain_number(boat.lon))));
    }
    // One turn is enough after the 360 limit above: 190 becomes -170.
    if (boat.lon > 180) boat.lon -= 360;
    if (boat.lon < -180) boat.lon += 360;
    if (boat.sail && (*boat.sail < 1 || *boat.sail > 7)) {
        return std::unexpected(http::bad_request(fmt::format("no sail {}: 1 to 7, autosail apart", *boat.sail)));
    }
    if (!finite_or_absent(boat.heading) || !finite_or_absent(boat.speed) || !finite_or_absent(boat.tws) ||
        !finite_or_absent(boat.twa) || !finite_or_absent(boat.stamina)) {
        return std::unexpected(http::bad_request("a heading, speed, TWS, TWA or stamina that is not a number"));
    }
    if (boat.options) {
        bool fits = boat.options->size() <= 32;
        // Sizes are in bytes. An empty list passes, but an empty option in it does not.
        for (const auto& option : *boat.options) fits = fits && !option.empty() && option.size() <= 64;
        if (!fits) return std::unexpected(http::bad_request("options that are not the game's"));
    }
    if (boat.gate_group_counters && boat.gate_group_counters->size() > 64) {
        return std::unexpected(http::bad_request("more gate groups than a race has"));
    }
    if (boat.race && !is_game_race(*boat.race)) {
        return std::unexpected(http::bad_request(
            fmt::format("no race {}: the game's race and leg, like 779_1", quoted_literal(*boat.race))));
    }
    return boat;
}

// With 12:00:10 held, the same player's 12:00:10 only renews the receipt and 12:00:05 changes
// nothing, while another player's 12:00:05 is stored. False therefore covers both a renewed
// receipt and an ignored post.
bool accept_boat(GameState& game, const GameBoat& posted, Instant t) {
    if (!game.boat || !same_identity(*game.boat, posted) || posted.calc_time > game.boat->calc_time) {
        store_boat(game, posted, t);
        return true;
    }
    // A repeated post shows that the game is still there, so the boat stays current. An older one
    // does not renew the receipt, so late posts cannot keep a boat current.
    if (posted.calc_time == game.boat->calc_time) {
        game.received_at = t;
        game.off.reset();
    }
    return false;
}

// What was heard from the extension stays, so extension_json can still report it after the boat is
// gone. The kept pair is what game_boat_answer then gives as why and since.
void clear_game_boat(GameState& game, Why why, Instant t) {
    game.boat.reset();
    game.last_check.reset();
    game.track.reset();
    game.fleet.reset();
    game.off = std::pair{why, t};
}

http::ApiResult<Why> delete_reason(std::optional<Why> why) {
    const Why reason = why.value_or(Why::closed);
    // game_boat_answer works these two out from the state itself, so they are never kept as a
    // reason.
    if (reason == Why::none || reason == Why::quiet) {
        return std::unexpected(http::bad_request("why: closed, left or silent (none and quiet are mrv-api's own)"));
    }
    return reason;
}

std::optional<http::ApiError> check_extension_status(const ExtensionStatus& status) {
    bool version_ok = status.version.size() <= 20;
    for (const char c : status.version) version_ok = version_ok && ((c >= '0' && c <= '9') || c == '.');
    if (!version_ok) return http::bad_request("version: digits and dots");
    // Characters, not bytes: 80 letters "é" take 160 bytes and still pass.
    if (status.player && character_count(*status.player) > 80)
        return http::bad_request("player: 80 characters at most");
    return std::nullopt;
}

std::string game_time_text(Instant t) { return rfc3339(t, UtcSuffix::z); }

OrderedJson game_boat_json(const GameBoat& boat) {
    OrderedJson out = OrderedJson::object();
    // Tests presence only, so false and 0 are written and just the absent values are left out.
    auto put = [&out](const char* key, const auto& value) {
        if (value) out[key] = *value;
    };
    put("userId", boat.user_id);
    put("name", boat.name);
    put("race", boat.race);
    out["lat"] = boat.lat;
    out["lon"] = boat.lon;
    put("heading", boat.heading);
    put("speed", boat.speed);
    put("tws", boat.tws);
    put("twa", boat.twa);
    put("sail", boat.sail);
    put("autosail", boat.autosail);
    put("options", boat.options);
    put("stamina", boat.stamina);
    put("gateGroupCounters", boat.gate_group_counters);
    out["calcTime"] = game_time_text(boat.calc_time);
    put("source", boat.source);
    return out;
}

OrderedJson boat_json(const GameBoat& boat, Instant received_at) {
    OrderedJson out = game_boat_json(boat);
    out["on"] = true;
    out["receivedAt"] = game_time_text(received_at);
    return out;
}

OrderedJson extension_json(const GameState& game, Instant now) {
    OrderedJson out = OrderedJson::object();
    // "seen" and "state" rest on separate times, heard_at and extension_at. The extension can
    // therefore be seen while its state is null.
    out["seen"] = game.heard_at && is_current(*game.heard_at, now);
    out["heardAt"] = game.heard_at ? OrderedJson(game_time_text(*game.heard_at)) : OrderedJson(nullptr);
    if (game.extension && is_current(game.extension_at, now)) {
        const ExtensionStatus& status = *game.extension;
        OrderedJson state = OrderedJson::object();
        state["version"] = status.version;
        state["gameOpen"] = status.game_open;
        if (status.why) state["why"] = why_name(*status.why);
        state["account"] = status.account;
        if (status.player) state["player"] = *status.player;
        state["boat"] = status.boat;
        out["state"] = std::move(state);
    } else {
        out["state"] = nullptr;
    }
    // Whole seconds, with the fraction cut off: 59.9 gives 59.
    out["upSeconds"] = std::chrono::duration_cast<std::chrono::seconds>(now - game.up_since).count();
    return out;
}

OrderedJson sail_check_json(const SailCheck& check) {
    OrderedJson out = OrderedJson::object();
    out["wrong"] = check.wrong;
    out["boat"] = check.boat;
    out["sail"] = check.sail;
    out["best"] = check.best;
    out["lossPct"] = check.loss_pct;
    out["tolerancePct"] = check.tolerance_pct;
    out["gameFlag"] = check.game_flag;
    out["twa"] = check.twa;
    out["tws"] = check.tws;
    out["calcTime"] = game_time_text(check.calc_time);
    // Written as null when absent, so the key is always there, unlike the boat's optional keys.
    out["since"] = check.since ? OrderedJson(game_time_text(*check.since)) : OrderedJson(nullptr);
    return out;
}

// Tells four cases apart: a current boat, a held one gone quiet, one cleared for a reason, and
// none since the start. The extension's state is added to all of them.
OrderedJson game_boat_answer(const GameState& game, Instant now) {
    if (game.boat && is_current(game.received_at, now)) {
        OrderedJson out = boat_json(*game.boat, game.received_at);
        out["sailCheck"] = game.last_check ? sail_check_json(*game.last_check) : OrderedJson(nullptr);
        out["extension"] = extension_json(game, now);
        return out;
    }
    OrderedJson out = OrderedJson::object();
    out["on"] = false;
    // The stale boat stays held, so accept_boat can make it current again by renewing the receipt.
    // "since" is when the window ran out, not when the last post came.
    if (game.boat) {
        out["why"] = why_name(Why::quiet);
        out["since"] = game_time_text(game.received_at + kCurrentWindow);
    } else if (game.off) {
        out["why"] = why_name(game.off->first);
        out["since"] = game_time_text(game.off->second);
    } else {
        out["why"] = why_name(Why::none);
        out["since"] = nullptr;
    }
    out["extension"] = extension_json(game, now);
    return out;
}

}  // namespace mrv::api
