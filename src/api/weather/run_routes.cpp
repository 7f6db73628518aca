/*
 * Registers the frames and reload routes, each handing its work to the pool as a named task. The
 * frames route reads its query first and answers a bad one without using the pool, while the
 * reload route takes nothing from its request.
 */
#include "api/weather/run_routes.hpp"

#include <utility>

#include "api/weather/frames.hpp"
#include "api/weather/reload.hpp"
#include "api/weather/state_lookup.hpp"
#include "http/api_error.hpp"
#include "http/pool_answer.hpp"
#include "http/request_reading.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

// Each field is optional, so an empty query is accepted and get_frames decides what the absent
// ones mean.
const json::Record<FramesQuery>& frames_query_record() {
    static const auto record = json::Record<FramesQuery>("FramesQuery", json::UnknownKeys::ignore)
                                   .optional("from", &FramesQuery::from, json::text())
                                   .optional("to", &FramesQuery::to, json::text())
                                   .optional("model", &FramesQuery::model, json::text())
                                   .optional("step", &FramesQuery::step, json::integer<std::uint64_t>());
    return record;
}

}  // namespace

void add_run_routes(http::Router& router, const std::shared_ptr<feed::FeedState>& feed,
                    const std::shared_ptr<OthersStore>& others) {
    router.add(http::Method::get, "/api/frames", [feed, others](const http::Request& request, http::Reply reply) {
        auto query = http::query_or_answer(request, frames_query_record(), http::Family::plain_text);
        if (!query) return reply(std::move(query.error()));
        // The task owns the query and the shared pointers. The lookup holds references into that
        // state, so it is built inside the task, where the captured pointers keep it alive.
        http::answer_from_pool(std::move(reply), "frames task", [feed, others, q = std::move(*query)] {
            return get_frames(run_lookup(*feed, *others), q);
        });
    });
    router.add(http::Method::post, "/api/reload", [feed, others](const http::Request&, http::Reply reply) {
        http::answer_from_pool(std::move(reply), "reload task", [feed, others] { return post_reload(*feed, *others); });
    });
}

}  // namespace mrv::api
