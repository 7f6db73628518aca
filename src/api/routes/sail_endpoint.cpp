/*
 * Answers a sail request by settling a boat, a start and a wind, building a programme of orders,
 * and running the simulation over them. from_held_route and from_boat are the two ways in, and
 * both yield a Prepared, so post_sail can finish the job in nearly the same way for either. The
 * end of the run and the check of the points depend on the prepared start time, so the preparation
 * must come before both. Refusals are passed up as they come, and the first one ends the request.
 */
#include "api/routes/sail_endpoint.hpp"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "api/request_params.hpp"
#include "api/routes/held_route.hpp"
#include "api/routes/held_route_from.hpp"
#include "api/routes/held_wind.hpp"
#include "api/routes/request_boat.hpp"
#include "api/routes/request_land.hpp"
#include "api/routes/route_answer.hpp"
#include "api/routes/sail_points.hpp"
#include "api/routes/sail_simulation.hpp"
#include "api/routes/start_wind.hpp"
#include "api/time_text.hpp"
#include "api/weather/chosen_wind.hpp"
#include "base/text_forms.hpp"
#include "plans/route_from.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

// What either branch settles before the programme: the boat, the start, the wind and the run.
struct Prepared {
    // The wind and the start are later copied into the job, while the run goes straight to the
    // answer.
    wind::WindSource wind;
    search::BoatSetup setup;
    search::SailState start;
    Json run;
    // Set by the held-route branch alone. post_sail reads it only when the body names a route, so
    // the two must stay in step.
    std::optional<SailRoutePart> route{};
    std::uint8_t request_sail = 0;  // the boat branch's start sail, 0 when free
    bool free_sail = false;  // the boat branch's sail is left to the wind
    bool free_tack = false;
};

// Of the body, this branch reads only options and time; the boat, its flags and the destination
// come from the held route. Keys such as sail, tack, stamina, from and model therefore have no
// effect when a route is named.
http::ApiResult<Prepared> from_held_route(feed::FeedState& feed, OthersStore& others, RouteStore& routes,
                                          const SailBody& body, const std::string& id) {
    auto held = held_route(routes, id);
    if (!held) return http::refuse(held);
    const HeldRoute& h = **held;
    auto wind = held_route_wind(feed, others, h);
    if (!wind) return http::refuse(wind);

    // Options in the body replace the route's options whole; they are not merged with them.
    boat::Options options = h.options;
    if (body.options) {
        auto parsed = boat::parse_options(*body.options);
        if (!parsed) return std::unexpected(http::bad_request(parsed.error().message()));
        options = *parsed;
    }
    // Without a time the run begins where the route began. A given time picks the point along the
    // route from which held_route_from takes the state and the remaining points.
    double t = h.route.start_time;
    if (body.time) {
        auto at = parse_time_param(*body.time, feed.clock.now());
        if (!at) return http::refuse(at);
        t = seconds_of(*at);
    }
    auto from = held_route_from(h, t);
    if (!from) return http::refuse(from);

    Json run = Json::object();
    run["model"] = h.model;
    run["cycle"] = time_text(seconds_of(Instant(h.cycle)));
    run["wind"] = h.game_wind ? "game" : "newest";
    SailRoutePart part{std::move(from->points), h.destination_lat, h.destination_lon, h.finish_line};
    return Prepared{.wind = std::move(*wind),
                    .setup = search::BoatSetup::make(h.boat, options, search::BoatFlags::from_request(h.flags), true),
                    .start = from->start,
                    .run = std::move(run),
                    .route = std::move(part)};
}

// The checks run from the boat to its position, the model, the coverage and the land, and the wind
// is fetched last, once the cheaper reasons to refuse are ruled out.
http::ApiResult<Prepared> from_boat(feed::FeedState& feed, const boat::Rules& rules, OthersStore& others,
                                    const SailBody& body, double hours, const feed::SharedLand& land) {
    if (!body.boat) return std::unexpected(http::bad_request("a route, or a boat and its position"));
    // Missing options are passed as empty text, whereas a missing sail or tack stays absent, so
    // that request_boat can report it as free.
    auto rb = request_boat(rules, {.boat = *body.boat,
                                   .options = view(body.options).value_or(""),
                                   .sail = view(body.sail),
                                   .tack = view(body.tack),
                                   .stamina = body.stamina,
                                   .no_stamina = body.no_stamina.value_or(false)});
    if (!rb) return http::refuse(rb);
    if (!body.from) return std::unexpected(http::bad_request("from: the boat's position"));
    const Position from = *body.from;
    if (auto bad = bad_position("from", from.lat, from.lon)) return std::unexpected(*bad);
    auto model = model_param(view(body.model));
    if (!model) return http::refuse(model);
    const NamedPoint start_point{"start", from.lat, from.lon};
    if (auto outside = check_coverage(**model, std::span(&start_point, 1))) return std::unexpected(*outside);
    // Only this branch tests the start against the land; the held-route branch does not.
    if (auto on_land = start_on_land(land.get(), from.lat, from.lon)) return std::unexpected(*on_land);
    // start_wind settles the start time together with the wind, so the time is taken from its
    // result and not parsed here. It is also given the length of the run.
    auto begun = start_wind(feed, others, **model, view(body.time), body.wind_step, view(body.cycle), hours);
    if (!begun) return http::refuse(begun);
    const double start = begun->start;
    const ChosenWind& chosen = begun->chosen;

    // Clamp is always on here, since the sail body has no key for it. Stamina follows the boat as
    // request_boat settled it.
    const search::BoatFlags flags{.clamp = true, .stamina = !rb->no_stamina};
    return Prepared{.wind = chosen.source,
                    .setup = search::BoatSetup::make(rb->boat, rb->options, flags, true),
                    .start = boat_start(*rb, start, from.lat, from.lon),
                    .run = wind_source_json(chosen),
                    .request_sail = rb->sail,
                    .free_sail = rb->sail == 0,
                    .free_tack = rb->tack == kTackFree};
}

// The offset as the job carries it; 400 when a value is not usable.
http::ApiResult<std::optional<SailOffset>> checked_offset(const std::optional<OffsetBody>& offset) {
    // No offset is a success that holds an empty optional, which is distinct from the error below.
    if (!offset) return std::optional<SailOffset>();
    const bool fade_ok = !offset->fade_hours || (std::isfinite(*offset->fade_hours) && *offset->fade_hours >= 0);
    if (!std::isfinite(offset->tws) || !std::isfinite(offset->twd) || !fade_ok) {
        return std::unexpected(http::bad_request("bad offset: finite tws and twd, fadeHours 0 or more"));
    }
    // Hours become seconds, so 1.5 gives 5400. Without fadeHours the fade stays empty, meaning
    // that the shift never fades.
    std::optional<double> fade;
    if (offset->fade_hours) fade = *offset->fade_hours * 3600;
    return std::optional<SailOffset>(SailOffset{fade, offset->tws, offset->twd});
}

}  // namespace

http::ApiResult<Json> post_sail(feed::FeedState& feed, const boat::Rules& rules, OthersStore& others,
                                RouteStore& routes, const SailBody& body) {
    const double hours = body.hours.value_or(12);
    // The negated range refuses NaN along with values outside it.
    if (!(hours > 0 && hours <= 24)) {
        return std::unexpected(
            http::bad_request(fmt::format("bad hours {}: more than 0, at most 24", plain_number(hours))));
    }
    const double every = body.every.value_or(300);
    // The floor test keeps whole minutes only: 300 / 60 is 5 and passes, while 90 / 60 is 1.5 and
    // is refused.
    if (!(every >= 60 && every <= 3600 && std::floor(every / 60) == every / 60)) {
        return std::unexpected(
            http::bad_request(fmt::format("bad every {}: a multiple of 60 seconds, 60 to 3600", plain_number(every))));
    }
    // The land is settled before the branches because from_boat tests its start against it, and
    // the job and the answer use the same one.
    auto wanted_land = land_for_request(feed, body.no_land.value_or(false));
    if (!wanted_land) return http::refuse(wanted_land);
    const feed::SharedLand land = std::move(*wanted_land);

    auto prepared = body.route ? from_held_route(feed, others, routes, body, *body.route)
                               : from_boat(feed, rules, others, body, hours, land);
    if (!prepared) return http::refuse(prepared);
    Prepared& p = *prepared;

    auto offset = checked_offset(body.offset);
    if (!offset) return http::refuse(offset);
    // The start comes from the prepared state, which may differ from the time as sent, for
    // instance when none was sent.
    const double start = p.start.time;
    const double end = start + hours * 3600;

    SailJob job{.wind = p.wind, .setup = p.setup, .start = p.start};
    if (!body.points.empty()) {
        // Only the low byte of the options is passed on, the part that decides which sails are
        // allowed.
        auto programme = check_sail_points(body.points, static_cast<std::uint8_t>(p.setup.options & 0xffu), start, end,
                                           feed.clock.now());
        if (!programme) return http::refuse(programme);
        job.first_kind = programme->first_kind;
        job.first_value = programme->first_value;
        job.orders = std::move(programme->orders);
        // A sail named by the first point wins. Otherwise a held route keeps the sail it had at
        // that moment, and a boat takes the one from its request, or 1 when that was free.
        const std::uint8_t first_sail = programme->first_sail.value_or(0);
        if (first_sail >= 1 && first_sail <= boat::kSailCount) {
            job.start.sail = first_sail;
        } else if (!body.route) {
            job.start.sail = p.request_sail != 0 ? p.request_sail : 1;
        }
        // The sail is left to the wind only if neither the request nor the first point sets one. A
        // held route leaves both switches as the job has them by default.
        if (!body.route) {
            job.auto_sail = p.free_sail && !programme->first_sail;
            job.auto_tack = p.free_tack;
        }
    } else if (!body.route) {
        return std::unexpected(http::bad_request("one point at least: the setting at the start"));
    } else {
        // No points with a held route means sailing its own programme: the first point gives the
        // opening order and program_orders makes the rest. This reads p.route, so it must come
        // before the move into the job further down.
        const std::vector<search::RoutePoint>& points = p.route->points;
        const search::RoutePoint& first = points.front();
        const bool by_heading = first.order_kind == search::OrderKind::heading;
        // Any kind other than heading is sailed by its wind angle.
        job.first_kind = by_heading ? search::OrderKind::heading : search::OrderKind::twa;
        job.first_value = by_heading ? first.heading : first.twa;
        job.orders = plans::program_orders(points, (p.setup.options & boat::kOptionAutosail) != 0);
    }

    // The answer repeats the offset as it was sent, with the fade in hours and not in the job's
    // seconds; null stands for no offset, or for no fade.
    Json offset_json = nullptr;
    if (body.offset) {
        offset_json = Json::object();
        offset_json["tws"] = body.offset->tws;
        offset_json["twd"] = body.offset->twd;
        offset_json["fadeHours"] = body.offset->fade_hours ? Json(rounded(*body.offset->fade_hours, 3)) : Json(nullptr);
    }
    job.offset = *offset;
    job.offset_start = start;
    job.route = std::move(p.route);
    job.end = end;
    job.land = land;
    job.every = every;

    Json answer = sail_body(job);
    answer["hours"] = hours;
    // Sailed is the time actually covered, read back from the last point of the answer. With hours
    // at 12 and a last point 9.5 hours after the start it is 9.5; without points it stays 0.
    double sailed = 0;
    if (!answer["points"].empty()) {
        const std::string last = answer["points"].back()["time"].get<std::string>();
        if (auto at = parse_time_param(last, feed.clock.now())) sailed = (seconds_of(*at) - start) / 3600;
    }
    answer["sailed"] = rounded(sailed, 3);
    answer["every"] = every;
    answer["run"] = std::move(p.run);
    answer["land"] = land ? Json(land->source()) : Json(nullptr);
    answer["offset"] = std::move(offset_json);
    return answer;
}

}  // namespace mrv::api
