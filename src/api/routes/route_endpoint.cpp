/*
 * Computes routes on request, reports on a running one and stops it. A posted route is checked on
 * the caller's thread, then a shared task carries it to a pool thread that chooses its wind,
 * through the line of routes, and to a thread that searches, answers, logs and keeps the result.
 * The wind must be chosen before the route enters the line, because the search step reads it
 * without a check. An error or a throw on the pool comes back as an http error and leaves through
 * the same reply as a good answer.
 */
#include "api/routes/route_endpoint.hpp"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "api/game/game_link.hpp"
#include "api/routes/held_route.hpp"
#include "api/routes/live_routes.hpp"
#include "api/routes/request_land.hpp"
#include "api/routes/route_answer.hpp"
#include "api/routes/route_body.hpp"
#include "api/routes/route_queue.hpp"
#include "api/routes/route_request.hpp"
#include "api/routes/route_run.hpp"
#include "api/weather/run_for_request.hpp"
#include "api/weather/state_lookup.hpp"
#include "base/allocator.hpp"
#include "feed/race_list.hpp"
#include "http/blocking_pool.hpp"
#include "http/request_reading.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

// Both are optional and go on to route_progress as they came, so a missing one stays distinct from
// 0.
struct ProgressQuery {
    std::optional<std::uint32_t> search;
    std::optional<std::uint64_t> from;
};

const json::Record<ProgressQuery>& progress_query_record() {
    // Built on the first call and shared by the later ones; the language initialises a static
    // local once even when threads race for it.
    static const auto record = json::Record<ProgressQuery>("ProgressQuery", json::UnknownKeys::ignore)
                                   .optional("search", &ProgressQuery::search, json::integer<std::uint32_t>())
                                   .optional("from", &ProgressQuery::from, json::integer<std::uint64_t>());
    return record;
}

// Gathers one search's input from the checked request. It copies marks, settings and options
// instead of moving them, because run_route still needs them for the answer and the held route.
RouteJob route_job(const CheckedRoute& c, const RouteBody& body, const ChosenWind& wind, std::stop_source stop,
                   std::shared_ptr<search::LiveProgress> progress) {
    search::SearchStart input;
    input.start = boat_start(c.boat, c.start, body.from.lat, body.from.lon);
    input.obstacles = c.marks.gate_beyond;
    input.passed_gate = c.marks.gate_passed;
    input.land = c.land;
    input.zones = c.zones;
    input.destination_lat = body.to.lat;
    input.destination_lon = body.to.lon;
    input.destination_radius = c.marks.destination_radius;
    input.time_limit = c.end;
    input.night = c.night;
    input.first_best_sail = c.boat.sail == 0;
    input.first_candidate_state = c.boat.tack == kTackFree;
    RouteJob job{.settings = c.settings,
                 .wind = wind.source,
                 .marks = c.marks.marks,
                 .input = std::move(input),
                 .compare = c.compare,
                 .boat = c.boat.boat,
                 .options = c.boat.options,
                 .flags = c.flags,
                 .stop = std::move(stop),
                 .progress = std::move(progress)};
    return job;
}

// Builds what later questions to this route will read. It empties parts of the run by moving them
// out, so it must come after route_response has read the result.
std::shared_ptr<const HeldRoute> held_of(const std::string& id, RouteRun& run, const CheckedRoute& c,
                                         const RouteBody& body, const ChosenWind& wind, search::FrontPoint start) {
    auto held = std::make_shared<HeldRoute>();
    held->id = id;
    // These are the run's own held fronts, apart from the ones in run.result that run_route moves
    // into the task.
    held->isochrones = std::move(run.held.isochrones);
    held->start_lat = run.held.start_lat;
    held->start_lon = run.held.start_lon;
    held->route = std::move(run.result);  // its isochrones already taken out for the answer
    held->finish_line = c.marks.finish_line;
    // Only a blend of runs fills game_wind; with any other source it stays unset. The cycles are
    // noted instead of the shared runs, and the delay is cut to whole seconds: 90.7 becomes 90.
    if (const wind::RunBlend* blend = blend_of(wind.source)) {
        HeldWind game;
        for (const wind::SharedRun& r : blend->runs()) game.cycles.push_back(r->cycle);
        game.delay = std::chrono::seconds(static_cast<std::int64_t>(blend->delay()));
        game.step = blend->step();
        held->game_wind = std::move(game);
    }
    // The start was copied before the search, so it still has the sail it was asked with. The
    // route's first point tells the sail really used; a route without points leaves the start's
    // sail as it was.
    if (!held->route.points.empty()) start.sail = held->route.points.front().sail;
    held->start = start;
    held->boat = run.boat;
    held->model = wind.model;
    held->destination_lat = body.to.lat;
    held->destination_lon = body.to.lon;
    held->destination_radius = c.marks.destination_radius;
    held->flags = c.flags;
    held->cycle = wind.cycle;
    held->options = c.boat.options;
    return held;
}

// The route's line in the game log, when the log is on and the game's boat is current.
void log_route(GameStore& game, const feed::FeedState& feed, const Json& answer) {
    if (!game.log.on()) return;
    std::optional<std::pair<GameBoat, Instant>> boat;
    {
        // The lock covers only this block: boat and time are copied out together, so that building
        // the JSON and writing the log do not hold up other users of the game's state.
        auto lock = game.game_lock.lock();
        if (game.state.boat && is_current(game.state.received_at, feed.clock.now())) {
            boat.emplace(*game.state.boat, game.state.received_at);
        }
    }
    if (!boat) return;
    Json route = Json::object();
    // Copied, not moved, since the caller still has to send the answer.
    for (const auto& [key, value] : answer.items()) {
        if (key != "isochrones") route[key] = value;
    }
    Json item;
    item["route"] = std::move(route);
    item["gameBoat"] = game_boat_json(boat->first);
    item["gameBoatAt"] = game_time_text(boat->second);
    write_game_log(game.log, "route", "", item);
}

// All that a route needs once its request handler has returned. The posted closures share it, so
// it lives until the last of them is done.
struct RouteTask {
    RouteStores stores;
    RouteBody body;
    CheckedRoute checked;
    // The request's cancel callback holds the guard only weakly, so this reference is what keeps
    // it alive while the route waits and searches.
    std::shared_ptr<LiveGuard> guard;
    std::stop_source stop;
    std::shared_ptr<search::LiveProgress> progress;
    http::CancelToken cancel;
    std::shared_ptr<http::Reply> reply;
    std::optional<ChosenWind> wind;  // chosen before the route waits for a slot
    std::vector<search::Isochrone> spent;  // the search's fronts, freed after the answer
};

// The search on its slot (none when the route was stopped while it waited: it ends at once),
// the answer, the game log and the held route.
http::ApiResult<Json> run_route(RouteTask& t, RouteQueue::Slot slot) {
    const CheckedRoute& c = t.checked;
    const ChosenWind& wind = *t.wind;
    // The job gets a copy of the stop source, which shares its state with the task's: a stop asked
    // through either reaches the search.
    RouteJob job = route_job(c, t.body, wind, t.stop, t.progress);
    // Copied now, because the job is moved into the search on the next line and held_of needs the
    // start afterwards.
    const search::FrontPoint start = job.input.start;
    Result<RouteRun> run = route_blocking(std::move(job));
    // An empty slot has nothing to give back. If the search throws, this line is skipped and the
    // slot's destructor gives it back instead.
    slot.give_back();  // the next route searches while this one's answer is written
    if (!run) return std::unexpected(http::bad_request(run.error().chain()));
    // A client that went away gets nothing: no answer, no held route, no log line.
    if (t.cancel.fired()) return std::unexpected(http::ApiError{"the client went away", 499});

    const std::string id = new_route_id();
    RouteAnswerContext context;
    context.destination = t.body.to;
    context.race = t.body.race;
    if (c.land) context.land = c.land->source();
    context.id = id;
    context.game_rules = t.stores.rules->game_rules_file;
    // Positions follow the request's order, as do the via records, which have one entry per via.
    if (t.body.via) {
        for (const Via& v : *t.body.via) context.via_positions.push_back({v.lat, v.lon});
    }
    context.via_records = c.marks.via;
    context.isochrones = c.isochrones;
    context.radius = c.radius;
    // A route that ends on the finish line has no circle to reach, so the answer gets 0; the held
    // route still keeps the radius from the marks.
    context.destination_radius = c.marks.finish_line ? 0 : c.marks.destination_radius;
    context.night = run->night;
    context.comparison = std::move(run->comparison);
    context.substep = c.settings.substep / 60;
    context.boat = run->boat;
    // A pointer into the task, which outlives this call.
    context.wind = &wind;
    context.options = c.boat.options;
    context.no_stamina = c.boat.no_stamina;
    context.dest_on_land = c.dest_on_land;
    // Must read the result before the lines below move the fronts, and then the whole result, out
    // of the run.
    Json answer = route_response(run->result, context, c.land.get(), c.zones.get());
    // The fronts are freed once the answer is sent: the held route keeps its own.
    t.spent = std::move(run->result.isochrones);

    log_route(*t.stores.game, *t.stores.feed, answer);
    // Kept before the answer is returned and sent, so a client can ask about the id as soon as it
    // reads it.
    keep_route(*t.stores.routes, held_of(id, *run, c, t.body, wind, start));
    return answer;
}

// Runs a step of the route on a pool thread: a throw is answered 500.
template <class Step>
http::ApiResult<Json> guarded(Step step) {
    // A throw that escaped the posted work would skip finish, and the client would get no reply.
    // The second catch is for thrown values that do not derive from std::exception.
    try {
        return step();
    } catch (const std::exception& e) {
        return std::unexpected(http::internal_error(Error(e.what()).context("the route's thread")));
    } catch (...) {
        return std::unexpected(http::internal_error(Error("no result").context("the route's thread")));
    }
}

// The request ends: its live name goes, and a client still there gets the answer.
void finish(RouteTask& t, const http::ApiResult<Json>& result) {
    // Released before the reply goes out, so that the live name is gone by the time the client
    // reads its answer. When the client went away, the cancel callback may have released it
    // already.
    t.guard->release();
    if (!t.cancel.fired()) (*t.reply)(http::json_answer(result));
}

// On a pool thread: the run selection (it may load a run), then the line of routes, which the
// route leaves with a slot to search on.
void choose_and_enter(const std::shared_ptr<RouteTask>& task) {
    // The empty Json only marks success; the real result is the wind left in the task for
    // run_route.
    http::ApiResult<Json> chosen = guarded([&]() -> http::ApiResult<Json> {
        const CheckedRoute& c = task->checked;
        auto wind = run_for_request(run_lookup(*task->stores.feed, *task->stores.others), *c.model, task->body.cycle,
                                    c.start, c.end, c.wind_step);
        if (!wind) return std::unexpected(std::move(wind.error()));
        task->wind = std::move(*wind);
        return Json();
    });
    // A route without wind ends here and never takes a place in the line.
    if (!chosen) return finish(*task, chosen);
    // The progress pointer is the key by which place_of finds this route in the line; it is null
    // for a route without a live name, which place_of never finds.
    const auto refused = route_queue().enter(
        [task](RouteQueue::Slot slot) {
            // The guard wraps the search alone, inside finish, so that a throw there still becomes
            // an answer.
            finish(*task, guarded([&] { return run_route(*task, std::move(slot)); }));
            // The search's memory, freed by now, goes back to the system (see base/allocator.hpp).
            task->spent = {};
            release_free_memory();
        },
        task->stop.get_token(), task->progress.get());
    // The line was full and has dropped the work, so the closure above will never run and the
    // reply must be sent here. With 4 slots held and 16 routes waiting, the next one is told that
    // 16 are waiting.
    if (refused) {
        finish(*task, std::unexpected(
                          http::unavailable(fmt::format("{} routes are waiting: try again when one ends", *refused))));
    }
}

// Refuses a bad request on the caller's thread, before anything is posted; each early return sends
// the one reply itself. Only a request that passes every check becomes a task.
void post_route(const RouteStores& stores, http::Request request, http::Reply reply) {
    auto body = http::body_or_answer(request, route_body_record(), http::Family::page);
    if (!body) return reply(std::move(body.error()));
    // Copies of a stop source share one state, so the guard, the task and the search all see the
    // same stop.
    std::stop_source stop;
    auto guard = std::make_shared<LiveGuard>(stop);
    std::shared_ptr<search::LiveProgress> progress;
    if (body->live) {
        if (auto bad = check_live_name(*body->live)) return reply(http::error_response(*bad));
        progress = register_live(*guard, stores.routes, *body->live);
    }
    auto land = land_for_request(*stores.feed, body->no_land.value_or(false));
    if (!land) return reply(http::error_response(land.error()));
    // The time in now is fixed once for the whole check, while find_race reads the clock at each
    // call.
    const RouteRequestContext context{
        .rules = *stores.rules,
        .find_race = [feed = stores.feed, rules = stores.rules](
                         std::string_view id) { return feed::find_race(feed->races, *rules, id, feed->clock.now()); },
        .land = std::move(*land),
        .now = stores.feed->clock.now(),
    };
    auto checked = check_route(*body, context);
    if (!checked) return reply(http::error_response(checked.error()));

    // A client that goes away stops the search and takes its live name away at once.
    request.cancel.on_fire([weak = std::weak_ptr<LiveGuard>(guard)] {
        if (auto g = weak.lock()) g->release();
    });
    // Body, checked route and reply are moved in, so nothing below may use the local ones. The
    // fields are given by position and must follow the order in RouteTask.
    auto task = std::make_shared<RouteTask>(RouteTask{stores,
                                                      std::move(*body),
                                                      std::move(*checked),
                                                      guard,
                                                      stop,
                                                      std::move(progress),
                                                      request.cancel,
                                                      std::make_shared<http::Reply>(std::move(reply)),
                                                      std::nullopt,
                                                      {}});
    // The closure's copy of the pointer keeps the task alive once this function returns.
    http::blocking_pool().post([task] { choose_and_enter(task); });
}

}  // namespace

// Each handler keeps its own shared pointers to the stores it uses, so they last as long as the
// handler does.
void add_route_routes(http::Router& router, RouteStores stores) {
    router.add(http::Method::post, "/api/route", [stores](http::Request request, http::Reply reply) {
        post_route(stores, std::move(request), std::move(reply));
    });
    router.add(http::Method::get, "/api/routing/{name}",
               [routes = stores.routes](http::Request request, http::Reply reply) {
                   auto query = http::query_or_answer(request, progress_query_record(), http::Family::plain_text);
                   if (!query) return reply(std::move(query.error()));
                   const std::string name(request.param("name").value_or(""));
                   reply(http::json_answer(route_progress(*routes, name, query->search, query->from)));
               });
    router.add(http::Method::post, "/api/routing/{name}/stop",
               [routes = stores.routes](http::Request request, http::Reply reply) {
                   const std::string name(request.param("name").value_or(""));
                   // A returned value is the error to send; none means the stop was taken,
                   // answered 204 without a body.
                   if (auto missing = stop_routing(*routes, name)) return reply(http::error_response(*missing));
                   http::Response r;
                   r.status = 204;
                   reply(std::move(r));
               });
}

}  // namespace mrv::api
