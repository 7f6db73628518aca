/*
 * Registers two POST handlers on the router, both in the same two stages: the body is read on the
 * thread that calls the handler, then the work goes to the pool, which replies with its result. A
 * body that is refused is answered at once and never reaches the pool.
 */
#include "api/routes/sail_routes.hpp"

#include <utility>

#include "api/routes/projections_endpoint.hpp"
#include "api/routes/sail_endpoint.hpp"
#include "http/pool_answer.hpp"

namespace mrv::api {

void add_sail_routes(http::Router& router, const std::shared_ptr<feed::FeedState>& feed,
                     const std::shared_ptr<const boat::Rules>& rules, const std::shared_ptr<OthersStore>& others,
                     const std::shared_ptr<RouteStore>& routes) {
    // The handler holds its shared pointers by copy and the pooled work copies them again, so the
    // objects outlive both this call and the handler's own.
    router.add(http::Method::post, "/api/sail",
               [feed, rules, others, routes](const http::Request& request, http::Reply reply) {
                   auto body = read_sail_body(request);
                   // `reply` is still whole here: it is moved away only when the work is posted.
                   if (!body) return reply(http::refusal_answer(body.error(), http::Family::page));
                   http::answer_from_pool(std::move(reply), "the way's thread",
                                          [feed, rules, others, routes, b = std::move(*body)] {
                                              return post_sail(*feed, *rules, *others, *routes, b);
                                          });
               });
    router.add(
        http::Method::post, "/api/projections", [feed, rules, others](const http::Request& request, http::Reply reply) {
            auto body = read_projections_body(request);
            if (!body) return reply(http::refusal_answer(body.error(), http::Family::page));
            http::answer_from_pool(
                std::move(reply), "the projections' thread",
                [feed, rules, others, b = std::move(*body)] { return post_projections(*feed, *rules, *others, b); });
        });
}

}  // namespace mrv::api
