#include "api/sail_routes.hpp"

#include <utility>

#include "api/pool_answer.hpp"
#include "api/projections_endpoint.hpp"
#include "api/sail_endpoint.hpp"

namespace mrv::api {

void add_sail_routes(Router& router, std::shared_ptr<ApiState> state) {
    router.add(Method::post, "/api/sail", [state](Request request, Reply reply) {
        auto body = read_sail_body(request);
        if (!body) return reply(refusal_answer(body.error(), Family::page));
        answer_from_pool(std::move(reply), "the way's thread",
                         [state, b = std::move(*body)] { return post_sail(*state, b); });
    });
    router.add(Method::post, "/api/projections", [state](Request request, Reply reply) {
        auto body = read_projections_body(request);
        if (!body) return reply(refusal_answer(body.error(), Family::page));
        answer_from_pool(std::move(reply), "the projections' thread",
                         [state, b = std::move(*body)] { return post_projections(*state, b); });
    });
}

}  // namespace mrv::api
