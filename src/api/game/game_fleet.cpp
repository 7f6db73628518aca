/*
 * Checks a posted fleet or track in place, and turns the held ones into JSON for storing or for
 * the page. The two checks must pass before their argument is used, since they also sort the
 * points by time and, for boats, wrap the longitude. The page's reads depend on the held boat:
 * once it is missing or no longer current, fleet and track both answer off. A fleet read has two
 * steps, fleet_read for the short copy under the lock and fleet_answer for the long writing after
 * it.
 */
#include "api/game/game_fleet.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/text_forms.hpp"

namespace mrv::api {

namespace {

// Longitude may reach 360 either way, which admits both the -180..180 and the 0..360 convention.
bool is_place(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90 && std::abs(lon) <= 360;
}

// Counts bytes, not characters, and lets an absent text pass.
bool fits(const std::optional<std::string>& text, std::size_t bytes) { return !text || text->size() <= bytes; }

bool fleet_finite_or_absent(const std::optional<double>& value) { return !value || std::isfinite(*value); }

// Stable, so points with the same ts keep the order they were posted in.
void sort_points(std::vector<TrackPoint>& points) { std::ranges::stable_sort(points, {}, &TrackPoint::ts); }

bool tags_fit(const std::vector<TrackPoint>& points) {
    return std::ranges::all_of(points, [](const TrackPoint& p) { return fits(p.tag, 16); });
}

// Two runs of digits, of any length, joined by one underscore.
bool is_track_race(std::string_view race) {
    // "779_1" splits into "779" and "1". "779" has no separator, "779_1_2" has two and "_1" has an
    // empty part, so all three are refused.
    const auto sep = race.find('_');
    if (sep == std::string_view::npos || race.find('_', sep + 1) != std::string_view::npos) return false;
    const auto digits = [](std::string_view part) {
        return !part.empty() && std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
    };
    return digits(race.substr(0, sep)) && digits(race.substr(sep + 1));
}

OrderedJson points_json(const std::vector<TrackPoint>& points) {
    OrderedJson out = OrderedJson::array();
    for (const TrackPoint& p : points) {
        OrderedJson point = OrderedJson::object();
        point["ts"] = p.ts;
        point["lat"] = p.lat;
        point["lon"] = p.lon;
        if (p.tag) point["tag"] = *p.tag;
        out.push_back(std::move(point));
    }
    return out;
}

OrderedJson fleet_boat_json(const FleetBoat& boat) {
    OrderedJson out = OrderedJson::object();
    // Tests whether the value is there, not what it is, so a heading of 0 is written while an
    // absent one leaves no key.
    auto put = [&out](const char* key, const auto& value) {
        if (value) out[key] = *value;
    };
    out["userId"] = boat.user_id;
    put("name", boat.name);
    out["lat"] = boat.lat;
    out["lon"] = boat.lon;
    put("heading", boat.heading);
    put("speed", boat.speed);
    put("twa", boat.twa);
    put("tws", boat.tws);
    put("sail", boat.sail);
    put("kind", boat.kind);
    put("state", boat.state);
    put("rank", boat.rank);
    put("team", boat.team);
    put("followed", boat.followed);
    out["calcTime"] = game_time_text(boat.calc_time);
    if (boat.track) out["track"] = points_json(*boat.track);
    return out;
}

// The answer when there is nothing current to show; the page needs to look only at "on".
OrderedJson off() {
    OrderedJson out = OrderedJson::object();
    out["on"] = false;
    return out;
}

// Callers rely on this being tested first: once it holds, game.boat may be dereferenced.
bool boat_is_current(const GameState& game, Instant now) { return game.boat && is_current(game.received_at, now); }

}  // namespace

// Gives nothing when the fleet passes. Boats are changed as the loop goes, so after an error those
// before the bad one may already be wrapped and sorted, and the fleet should be dropped.
std::optional<http::ApiError> check_game_fleet(GameFleet& fleet) {
    if (fleet.boats.size() > kFleetBoatsMax) {
        return http::bad_request(fmt::format("{} boats: {} at most", fleet.boats.size(), kFleetBoatsMax));
    }
    // Points are summed over all boats before any track is walked or sorted, which bounds the work
    // of the loop below.
    std::size_t points = 0;
    for (const FleetBoat& boat : fleet.boats) points += boat.track ? boat.track->size() : 0;
    if (points > kFleetPointsMax)
        return http::bad_request(fmt::format("{} track points: {} at most", points, kFleetPointsMax));
    for (FleetBoat& boat : fleet.boats) {
        if (!is_place(boat.lat, boat.lon)) {
            return http::bad_request(
                fmt::format("no boat at latitude {} longitude {}", plain_number(boat.lat), plain_number(boat.lon)));
        }
        if (boat.user_id.empty() || boat.user_id.size() > 64 || !fits(boat.name, 128) || !fits(boat.kind, 32) ||
            !fits(boat.state, 32)) {
            return http::bad_request("a boat's id, name or kind that is not the game's");
        }
        if (!fleet_finite_or_absent(boat.heading) || !fleet_finite_or_absent(boat.speed) ||
            !fleet_finite_or_absent(boat.twa) || !fleet_finite_or_absent(boat.tws)) {
            return http::bad_request("a heading, speed, TWA or TWS that is not a number");
        }
        // 190 becomes -170 and -200 becomes 160, while 180 and -180 stay. This must follow
        // is_place: one turn is enough only because the longitude is within 360.
        if (boat.lon > 180) boat.lon -= 360;
        if (boat.lon < -180) boat.lon += 360;
        if (!boat.track) continue;
        if (!std::ranges::all_of(*boat.track, [](const TrackPoint& p) { return is_place(p.lat, p.lon); })) {
            return http::bad_request(fmt::format("a point of {}'s track that is no place", boat.user_id));
        }
        if (!tags_fit(*boat.track)) return http::bad_request("a tag that is not the game's");
        sort_points(*boat.track);
    }
    return std::nullopt;
}

std::optional<http::ApiError> check_game_track(GameTrack& track) {
    if (!is_track_race(track.race)) {
        return http::bad_request(
            fmt::format("no race {}: the game's race and leg, like 779_1", quoted_literal(track.race)));
    }
    // The count is tested first, so that an oversized track is neither walked nor sorted.
    if (track.points.size() > kTrackPointsMax) {
        return http::bad_request(fmt::format("{} points: {} at most", track.points.size(), kTrackPointsMax));
    }
    if (!std::ranges::all_of(track.points, [](const TrackPoint& p) { return is_place(p.lat, p.lon); })) {
        return http::bad_request("a point that is no place");
    }
    if (!tags_fit(track.points)) return http::bad_request("a tag that is not the game's");
    sort_points(track.points);
    return std::nullopt;
}

// std::ranges::max is undefined on an empty range, so the caller must have ruled that out.
Instant fleet_latest_time(const std::vector<FleetBoat>& boats) {
    return std::ranges::max(boats, {}, &FleetBoat::calc_time).calc_time;
}

// The whole fleet, the player's own boat included and without "on"; fleet_answer is the page's
// form.
OrderedJson fleet_json(const GameFleet& fleet) {
    OrderedJson boats = OrderedJson::array();
    for (const FleetBoat& boat : fleet.boats) boats.push_back(fleet_boat_json(boat));
    OrderedJson out = OrderedJson::object();
    out["boats"] = std::move(boats);
    return out;
}

OrderedJson track_json(const GameTrack& track) {
    OrderedJson out = OrderedJson::object();
    if (track.user_id) out["userId"] = *track.user_id;
    out["race"] = track.race;
    out["points"] = points_json(track.points);
    return out;
}

// Copying the shared pointer keeps this fleet alive after the lock is released, even if
// clear_game_boat drops the game's own pointer meanwhile.
FleetRead fleet_read(const GameState& game, Instant now) {
    if (!boat_is_current(game, now) || !game.fleet) return {};
    return {game.fleet, game.boat->user_id};
}

OrderedJson fleet_answer(const FleetRead& read) {
    if (!read.fleet) return off();
    OrderedJson boats = OrderedJson::array();
    for (const FleetBoat& boat : read.fleet->boats) {
        // When the held boat has no id, no boat can be recognised as the player's and the full
        // list is sent.
        if (read.own_id && *read.own_id == boat.user_id) continue;
        boats.push_back(fleet_boat_json(boat));
    }
    OrderedJson out = OrderedJson::object();
    out["on"] = true;
    out["boats"] = std::move(boats);
    return out;
}

// Does both steps in one go, so the JSON is written while the caller still holds the lock.
OrderedJson game_fleet_answer(const GameState& game, Instant now) { return fleet_answer(fleet_read(game, now)); }

OrderedJson game_track_answer(const GameState& game, Instant now) {
    if (!boat_is_current(game, now) || !game.track) return off();
    // Withholds the track only when both ids are known and differ. If either is absent, the track
    // is taken as the held boat's.
    if (game.track->user_id && game.boat->user_id && *game.track->user_id != *game.boat->user_id) return off();
    OrderedJson out = track_json(*game.track);
    out["on"] = true;
    return out;
}

}  // namespace mrv::api
