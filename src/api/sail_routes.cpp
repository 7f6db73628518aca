/*
 * Registers the sailing and projection handlers over one shared API state. Each reads its body
 * first and answers a refusal directly, then moves the reply and the parsed body to the pool for
 * the endpoint's work.
 */
#include "api/sail_routes.hpp"

#include <utility>

#include "api/projections_endpoint.hpp"
#include "api/sail_endpoint.hpp"
#include "http/pool_answer.hpp"

namespace mrv::api {

void add_sail_routes(http::Router& router, std::shared_ptr<ApiState> state) {
    router.add(http::Method::post, "/api/sail", [state](http::Request request, http::Reply reply) {
        auto body = read_sail_body(request);
        if (!body) return reply(http::refusal_answer(body.error(), http::Family::page));
        // The closure owns the body and a share of the state, so neither depends on the handler
        // still running.
        http::answer_from_pool(std::move(reply), "the way's thread",
                               [state, b = std::move(*body)] { return post_sail(*state, b); });
    });
    router.add(http::Method::post, "/api/projections", [state](http::Request request, http::Reply reply) {
        auto body = read_projections_body(request);
        if (!body) return reply(http::refusal_answer(body.error(), http::Family::page));
        http::answer_from_pool(std::move(reply), "the projections' thread",
                               [state, b = std::move(*body)] { return post_projections(*state, b); });
    });
}

}  // namespace mrv::api
