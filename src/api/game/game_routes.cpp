/*
 * Answers the nine requests under /api/game by moving data between HTTP requests and the state in
 * the GameStore. A writing handler reads and checks its whole request first and only then takes
 * game_lock for a short change, so a refused request leaves the state as it was, heard_at
 * included. The reading handlers take what they need under the same lock and make the response
 * after releasing it. Log lines are written outside game_lock, because the log has its own lock
 * and works on the disk.
 */
#include "api/game/game_routes.hpp"

#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <utility>

#include "api/game/game_fleet.hpp"
#include "api/game/game_link.hpp"
#include "api/game/game_wind.hpp"
#include "http/request_reading.hpp"

namespace mrv::api {

namespace {

struct DeleteQuery {
    std::optional<Why> why;
};

// why may be left out; the empty optional then goes to delete_reason(), which settles the reason
// or gives the error.
const json::Record<DeleteQuery>& delete_query_record() {
    static const auto record = json::Record<DeleteQuery>("DeleteQuery", json::UnknownKeys::ignore)
                                   .optional("why", &DeleteQuery::why, why_form());
    return record;
}

http::Response no_content() {
    http::Response response;
    response.status = 204;
    return response;
}

http::Response get_game_boat(GameStore& game, const feed::UtcClock& clock) {
    OrderedJson answer;
    {
        auto held = game.game_lock.lock();
        // The clock is read with the lock already held, after any wait for it, so ages are
        // measured at the moment the state is read.
        answer = game_boat_answer(game.state, clock.now());
    }
    return http::json_answer(answer);
}

// The check of the posted sail on the first boat of the posted race; none without one.
std::optional<SailCheck> posted_sail_check(feed::FeedState& feed, const boat::Rules& rules, const GameBoat& boat) {
    // Each missing link ends in "no check" rather than an error: no race in the post, a race not
    // found, a race without boats, or a boat id the rules do not have. The post itself is still
    // accepted.
    if (!boat.race) return std::nullopt;
    const auto race = feed::find_race(feed.races, rules, *boat.race, feed.clock.now());
    if (!race || race->boats.empty()) return std::nullopt;
    const auto model = boat::boat_by_id(rules, race->boats.front());
    if (!model) return std::nullopt;
    return sail_check(boat, race->boats.front(), *model);
}

http::Response post_game_boat(GameStore& game, feed::FeedState& feed, const boat::Rules& rules,
                              const http::Request& request) {
    auto body = http::body_or_answer(request, game_boat_record(), http::Family::plain_text);
    // The error here is already a whole response and is returned as it is, while the checks below
    // give an ApiError that error_response() has to turn into one. An unreadable body is thus
    // answered before the peer is looked at; the other writing handlers keep the same order.
    if (!body) return std::move(body.error());
    if (auto refused = require_loopback(request.peer)) return http::error_response(*refused);
    auto boat = check_game_boat(std::move(*body));
    if (!boat) return http::error_response(boat.error());
    // Worked out before the lock is taken, since it searches the races and rules and needs nothing
    // from the game's state.
    auto check = posted_sail_check(feed, rules, *boat);
    bool is_new = false;
    {
        auto held = game.game_lock.lock();
        // Set even when the boat turns out not to be new: a repeated post still shows that the
        // extension is there.
        game.state.heard_at = feed.clock.now();
        is_new = accept_boat(game.state, *boat, feed.clock.now());
        // The check is kept only along with a boat that was accepted, so last_check does not come
        // to describe a post that was turned down as old.
        if (is_new) update_sail_check(game.state.last_check, std::move(check));
    }
    // The calculation time serves as the repeat text, so the same boat posted again and again
    // gives one line. `is_new` plays no part in whether the line is written.
    write_game_log(game.log, "boat", rfc3339(boat->calc_time, UtcSuffix::plus_zero),
                   OrderedJson{{"boat", game_boat_json(*boat)}});
    OrderedJson answer = OrderedJson::object();
    answer["new"] = is_new;
    answer["calcTime"] = game_time_text(boat->calc_time);
    return http::json_answer(answer);
}

http::Response delete_game_boat(GameStore& game, const feed::UtcClock& clock, const http::Request& request) {
    auto query = http::query_or_answer(request, delete_query_record(), http::Family::plain_text);
    if (!query) return std::move(query.error());
    if (auto refused = require_loopback(request.peer)) return http::error_response(*refused);
    // Gives either the reason to store or an error, so clear_game_boat() below runs only with a
    // settled reason.
    auto why = delete_reason(query->why);
    if (!why) return http::error_response(why.error());
    {
        auto held = game.game_lock.lock();
        game.state.heard_at = clock.now();
        clear_game_boat(game.state, *why, clock.now());
    }
    return no_content();
}

http::Response post_extension(GameStore& game, const feed::UtcClock& clock, const http::Request& request) {
    auto body = http::body_or_answer(request, extension_status_record(), http::Family::plain_text);
    if (!body) return std::move(body.error());
    if (auto refused = require_loopback(request.peer)) return http::error_response(*refused);
    if (auto refused = check_extension_status(*body)) return http::error_response(*refused);
    // One reading of the clock for both stamps, so heard_at and extension_at are equal after this
    // post.
    const Instant now = clock.now();
    {
        auto held = game.game_lock.lock();
        game.state.heard_at = now;
        game.state.extension = std::move(*body);
        game.state.extension_at = now;
    }
    return no_content();
}

http::Response post_game_wind(GameStore& game, const feed::UtcClock& clock, const http::Request& request) {
    auto body = http::body_or_answer(request, game_wind_record(), http::Family::plain_text);
    if (!body) return std::move(body.error());
    if (auto refused = require_loopback(request.peer)) return http::error_response(*refused);
    // The same moment limits how far ahead the posted times may lie and becomes the receive time
    // of an accepted pair.
    const Instant now = clock.now();
    if (auto refused = check_game_wind(*body, now)) return http::error_response(*refused);
    bool is_new = false;
    {
        auto held = game.game_lock.lock();
        game.state.heard_at = now;
        is_new = accept_game_wind(game.state, *body, now);
    }
    write_game_log(game.log, "wind", rfc3339(body->last_wind_update, UtcSuffix::plus_zero),
                   OrderedJson{{"wind", game_wind_record_json(*body)},
                               {"cycle", game_time_text(game_wind_cycle(body->last_wind_update))}});
    OrderedJson answer = OrderedJson::object();
    answer["new"] = is_new;
    // The cycle of the posted time, not of the held one: with `new` false the two can differ.
    answer["cycle"] = game_time_text(game_wind_cycle(body->last_wind_update));
    return http::json_answer(answer);
}

http::Response post_game_fleet(GameStore& game, const feed::UtcClock& clock, const http::Request& request) {
    auto body = http::body_or_answer(request, game_fleet_record(), http::Family::plain_text);
    if (!body) return std::move(body.error());
    if (auto refused = require_loopback(request.peer)) return http::error_response(*refused);
    if (auto refused = check_game_fleet(*body)) return http::error_response(*refused);
    // Counted now, because the body is moved away before the answer is built.
    const std::size_t boats = body->boats.size();
    const std::string repeat =
        boats == 0 ? std::string()
                   : fmt::format("{}/{}", boats, rfc3339(fleet_latest_time(body->boats), UtcSuffix::plus_zero));
    // The fleet's record is large: built only for a log that takes it.
    if (game.log.on()) write_game_log(game.log, "fleet", repeat, OrderedJson{{"fleet", fleet_json(*body)}});
    // Built before the lock is taken, so the lock covers only an exchange of pointers. The fleet
    // is const from here on: a reader that took the pointer earlier goes on with its own unchanged
    // fleet.
    auto fleet = std::make_shared<const GameFleet>(std::move(*body));
    {
        auto held = game.game_lock.lock();
        game.state.heard_at = clock.now();
        fleet = std::exchange(game.state.fleet, std::move(fleet));
    }
    fleet.reset();  // the fleet replaced, freed after the lock (its last read may still hold it)
    OrderedJson answer = OrderedJson::object();
    answer["boats"] = boats;
    return http::json_answer(answer);
}

http::Response post_game_track(GameStore& game, const feed::UtcClock& clock, const http::Request& request) {
    auto body = http::body_or_answer(request, game_track_record(), http::Family::plain_text);
    if (!body) return std::move(body.error());
    if (auto refused = require_loopback(request.peer)) return http::error_response(*refused);
    if (auto refused = check_game_track(*body)) return http::error_response(*refused);
    const std::size_t points = body->points.size();
    // For example, 40 points ending at ts 1700 give "40/1700". The test for zero also keeps back()
    // from being called on an empty list. A change to an earlier point alone does not alter this
    // text, so such a track counts as a repeat.
    const std::string repeat = points == 0 ? std::string() : fmt::format("{}/{}", points, body->points.back().ts);
    write_game_log(game.log, "track", repeat, OrderedJson{{"track", track_json(*body)}});
    {
        auto held = game.game_lock.lock();
        game.state.heard_at = clock.now();
        // Has to come after the log line and the repeat text, which both read the body that is
        // moved here.
        game.state.track = std::move(*body);
    }
    OrderedJson answer = OrderedJson::object();
    answer["points"] = points;
    return http::json_answer(answer);
}

// GET /api/game/fleet: the fleet taken under the lock, its answer built and written after.
http::Response get_game_fleet(GameStore& game, const feed::UtcClock& clock) {
    FleetRead read;
    {
        auto held = game.game_lock.lock();
        read = fleet_read(game.state, clock.now());
    }
    return http::json_answer(fleet_answer(read));
}

// A read of the page: one short hold of the lock while the answer's value is built.
template <class Build>
http::Response read_game(GameStore& game, const feed::UtcClock& clock, Build build) {
    // `build` runs with the lock held, so it should only gather values. Its result is stored in
    // `answer`, which outlives the lock.
    OrderedJson answer;
    {
        auto held = game.game_lock.lock();
        answer = build(game.state, clock.now());
    }
    return http::json_answer(answer);
}

}  // namespace

// Each handler captures shared pointers by value, so the store, the feed and the rules live at
// least as long as the routes that use them. Most handlers need the feed only for its clock; the
// boat's POST also looks up the race in it.
void add_game_routes(http::Router& router, const std::shared_ptr<GameStore>& game,
                     const std::shared_ptr<feed::FeedState>& feed, const std::shared_ptr<const boat::Rules>& rules) {
    router.add(http::Method::get, "/api/game/boat",
               http::answer_now([game, feed](const http::Request&) { return get_game_boat(*game, feed->clock); }));
    router.add(http::Method::post, "/api/game/boat",
               http::answer_now([game, feed, rules](const http::Request& request) {
                   return post_game_boat(*game, *feed, *rules, request);
               }));
    router.add(http::Method::del, "/api/game/boat", http::answer_now([game, feed](const http::Request& request) {
                   return delete_game_boat(*game, feed->clock, request);
               }));
    router.add(http::Method::post, "/api/game/extension", http::answer_now([game, feed](const http::Request& request) {
                   return post_extension(*game, feed->clock, request);
               }));
    router.add(http::Method::get, "/api/game/fleet",
               http::answer_now([game, feed](const http::Request&) { return get_game_fleet(*game, feed->clock); }));
    router.add(http::Method::post, "/api/game/fleet", http::answer_now([game, feed](const http::Request& request) {
                   return post_game_fleet(*game, feed->clock, request);
               }));
    router.add(http::Method::get, "/api/game/track", http::answer_now([game, feed](const http::Request&) {
                   return read_game(*game, feed->clock, game_track_answer);
               }));
    router.add(http::Method::post, "/api/game/track", http::answer_now([game, feed](const http::Request& request) {
                   return post_game_track(*game, feed->clock, request);
               }));
    router.add(http::Method::post, "/api/game/wind", http::answer_now([game, feed](const http::Request& request) {
                   return post_game_wind(*game, feed->clock, request);
               }));
}

}  // namespace mrv::api
