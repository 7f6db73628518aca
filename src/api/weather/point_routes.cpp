/*
 * Binds four HTTP routes to their handlers. Each route lambda reads the query or body first,
 * answers a malformed one at once, and otherwise moves the parsed value into a named pool task
 * that calls the handler. The lambdas and the tasks capture the shared pointers by value, so the
 * state stays alive while a task is still waiting or running. The record functions describe the
 * accepted query fields and give the same record object to each request.
 */
#include "api/weather/point_routes.hpp"

#include <utility>

#include "api/weather/centres_endpoint.hpp"
#include "api/weather/runs_endpoint.hpp"
#include "api/weather/weather_endpoint.hpp"
#include "api/weather/wind_readout.hpp"
#include "http/pool_answer.hpp"
#include "http/request_reading.hpp"

namespace mrv::api {
namespace {

// The record is a function-local static: it is built on the first call, once even if several
// requests arrive together, and the returned reference stays valid afterwards.
const json::Record<RunsQuery>& runs_query_record() {
    static const auto record = json::Record<RunsQuery>("RunsQuery", json::UnknownKeys::ignore)
                                   .optional("model", &RunsQuery::model, json::text());
    return record;
}

// Only lat and lon are required. A query without them is refused before a pool task is made; the
// other fields are left for get_wind to interpret.
const json::Record<WindQuery>& wind_query_record() {
    static const auto record = json::Record<WindQuery>("WindQuery", json::UnknownKeys::ignore)
                                   .required("lat", &WindQuery::lat, json::number())
                                   .required("lon", &WindQuery::lon, json::number())
                                   .optional("time", &WindQuery::time, json::text())
                                   .optional("cycle", &WindQuery::cycle, json::text())
                                   .optional("model", &WindQuery::model, json::text())
                                   .optional("wind", &WindQuery::wind, json::text())
                                   .optional("step", &WindQuery::step, json::integer<std::uint64_t>());
    return record;
}

// The lead is mandatory here because one request is about one lead of a run, while model and cycle
// may be left out.
const json::Record<CentresQuery>& centres_query_record() {
    static const auto record = json::Record<CentresQuery>("CentresQuery", json::UnknownKeys::ignore)
                                   .optional("model", &CentresQuery::model, json::text())
                                   .optional("cycle", &CentresQuery::cycle, json::text())
                                   .required("lead", &CentresQuery::lead, json::integer<std::uint32_t>());
    return record;
}

}  // namespace

void add_point_routes(http::Router& router, const std::shared_ptr<feed::FeedState>& feed,
                      const std::shared_ptr<OthersStore>& others, const std::shared_ptr<FieldStore>& fields,
                      const std::shared_ptr<GameStore>& game, std::int64_t start) {
    router.add(http::Method::get, "/api/runs", [feed, others, game](const http::Request& request, http::Reply reply) {
        auto query = http::query_or_answer(request, runs_query_record(), http::Family::plain_text);
        // On this path reply has not been moved from yet, so it can still be called directly; past
        // this line it belongs to the pool task.
        if (!query) return reply(std::move(query.error()));
        http::answer_from_pool(std::move(reply), "runs task", [feed, others, game, q = std::move(*query)] {
            return get_runs(*feed, *others, *game, q);
        });
    });
    router.add(http::Method::get, "/api/wind", [feed, others, fields](const http::Request& request, http::Reply reply) {
        auto query = http::query_or_answer(request, wind_query_record(), http::Family::plain_text);
        if (!query) return reply(std::move(query.error()));
        http::answer_from_pool(std::move(reply), "readout task", [feed, others, fields, q = std::move(*query)] {
            return get_wind(*feed, *others, *fields, q);
        });
    });
    router.add(
        http::Method::post, "/api/weather", [feed, others, fields](const http::Request& request, http::Reply reply) {
            auto body = read_weather_body(request);
            // The body reader gives an error that still has to be turned into an answer, here in
            // the page family. The GET routes get a ready answer from query_or_answer, in the
            // plain text family.
            if (!body) return reply(http::refusal_answer(body.error(), http::Family::page));
            http::answer_from_pool(std::move(reply), "weather task", [feed, others, fields, b = std::move(*body)] {
                return post_weather(*feed, *others, *fields, b);
            });
        });
    // The request is taken by value, unlike in the other routes, so that its headers can be moved
    // into the task for get_centres. The query is read before that move, while the request is
    // still whole.
    router.add(http::Method::get, "/api/pressure/centres",
               [feed, others, fields, start](http::Request request, http::Reply reply) {
                   auto query = http::query_or_answer(request, centres_query_record(), http::Family::plain_text);
                   if (!query) return reply(std::move(query.error()));
                   http::respond_from_pool(
                       std::move(reply), "centres task",
                       [feed, others, fields, start, q = std::move(*query), headers = std::move(request.headers)] {
                           return get_centres(*feed, *others, *fields, start, headers, q);
                       });
               });
}

}  // namespace mrv::api
