/*
 * Answers questions about routes that were computed earlier and held: the state nearest to a place
 * and time, the best of the route, and a programme sailed along it. The first two are answered on
 * the caller's thread. A programme has its body checked and its route found there, then does its
 * wind lookup and sailing on the pool. An id that finds no route ends any of them with the
 * lookup's error.
 */
#include "api/routes/route_questions.hpp"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/request_params.hpp"
#include "api/routes/held_questions.hpp"
#include "api/routes/held_route_from.hpp"
#include "api/routes/held_wind.hpp"
#include "api/routes/program_body.hpp"
#include "api/routes/program_run.hpp"
#include "api/time_text.hpp"
#include "base/text_forms.hpp"
#include "http/pool_answer.hpp"
#include "http/request_reading.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::uint64_t kDefaultPoints = 15;
constexpr std::uint64_t kMaxPoints = 100;
constexpr double kDefaultHours = 24;
// 384 hours are 16 days; this bound itself is accepted.
constexpr double kMaxHours = 384;

struct NearQuery {
    // Kept as text, because reading it takes the feed's current time, which route_near supplies.
    std::string t;
    double lat = 0;
    double lon = 0;
};

const json::Record<NearQuery>& near_query_record() {
    // One shared record, built on the first call. All three keys are required, so the zeros in
    // NearQuery never stand in for a missing position.
    static const auto record = json::Record<NearQuery>("NearQuery", json::UnknownKeys::ignore)
                                   .required("t", &NearQuery::t, json::text())
                                   .required("lat", &NearQuery::lat, json::number())
                                   .required("lon", &NearQuery::lon, json::number());
    return record;
}

// A missing id becomes empty text and goes through the same lookup as any other.
std::string path_id(const http::Request& request) { return std::string(request.param("id").value_or("")); }

// Finds the route before it reads the time, so an unknown route is reported even when the time is
// bad too.
http::ApiResult<Json> route_near(RouteStore& routes, const feed::FeedState& feed, const std::string& id,
                                 const NearQuery& query) {
    auto route = held_route(routes, id);
    if (!route) return std::unexpected(std::move(route.error()));
    auto t = parse_time_param(query.t, feed.clock.now());
    if (!t) return std::unexpected(std::move(t.error()));
    const auto pick = nearest_held_state((*route)->isochrones, seconds_of(*t), query.lat, query.lon);
    // Quotes the time as the client wrote it, not as it was parsed.
    if (!pick) return std::unexpected(http::not_found(fmt::format("no isochrone of this route at {}", query.t)));
    return near_json(**route, *pick);
}

http::ApiResult<Json> route_best(RouteStore& routes, const std::string& id) {
    auto route = held_route(routes, id);
    if (!route) return std::unexpected(std::move(route.error()));
    return best_json(**route);
}

// The feed and the other models' store come as shared pointers because the pool's closure keeps
// them; the route store is used only before the work is posted, so a reference is enough.
void post_program(const std::shared_ptr<feed::FeedState>& feed, const std::shared_ptr<OthersStore>& others,
                  RouteStore& routes, const http::Request& request, http::Reply reply) {
    auto body = http::body_or_answer(request, program_body_record(), http::Family::page);
    if (!body) return reply(std::move(body.error()));
    const std::uint64_t points = body->points.value_or(kDefaultPoints);
    // Applied after the default, so a missing count becomes 15 and passes, while a given 0 is
    // refused.
    if (points < 1 || points > kMaxPoints) {
        return reply(
            http::error_response(http::bad_request(fmt::format("bad points {}: 1 to {}", points, kMaxPoints))));
    }
    const double hours = body->hours.value_or(kDefaultHours);
    // Written as a negated range so that NaN, for which every comparison is false, is refused as
    // well.
    if (!(hours > 0 && hours <= kMaxHours)) {
        return reply(http::error_response(
            http::bad_request(fmt::format("bad hours {}: more than 0, at most {}", plain_number(hours), kMaxHours))));
    }
    auto route = held_route(routes, path_id(request));
    if (!route) return reply(http::error_response(route.error()));
    std::optional<double> from;
    // Without a time in the body, from stays empty and held_route_from decides where to begin.
    if (body->from) from = seconds_of(*body->from);
    // Done before the pool is asked, so a start that does not fit the route is answered at once.
    auto rest = held_route_from(**route, from);
    if (!rest) return reply(http::error_response(rest.error()));

    // The closure owns all it uses, since the request is gone by the time it runs. It is mutable
    // because it moves the rest of the route into the job, and so it can run only once.
    http::answer_from_pool(
        std::move(reply), "the programme's thread",
        [feed, others, route = std::move(*route), rest = std::move(*rest), hours,
         points]() mutable -> http::ApiResult<Json> {
            // A failed wind lookup returns its error as the answer, before any sailing starts.
            auto wind = held_route_wind(*feed, *others, *route);
            if (!wind) return std::unexpected(std::move(wind.error()));
            const ProgramRun run = program_body(ProgramJob{std::move(*wind), route, std::move(rest), hours, points});
            return programme_json(run, hours);
        });
}

}  // namespace

// The handlers copy the shared pointers they need, so the stores outlive this call.
void add_route_questions(http::Router& router, std::shared_ptr<feed::FeedState> feed,
                         std::shared_ptr<OthersStore> others, std::shared_ptr<RouteStore> routes) {
    router.add(http::Method::get, "/api/route/{id}/near", [feed, routes](http::Request request, http::Reply reply) {
        auto query = http::query_or_answer(request, near_query_record(), http::Family::plain_text);
        if (!query) return reply(std::move(query.error()));
        reply(http::json_answer(route_near(*routes, *feed, path_id(request), *query)));
    });
    router.add(http::Method::get, "/api/route/{id}/best", [routes](http::Request request, http::Reply reply) {
        reply(http::json_answer(route_best(*routes, path_id(request))));
    });
    router.add(http::Method::post, "/api/route/{id}/program",
               [feed, others, routes](http::Request request, http::Reply reply) {
                   post_program(feed, others, *routes, request, std::move(reply));
               });
}

}  // namespace mrv::api
