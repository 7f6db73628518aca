/*
 * Registers the frames and reload routes, whose work runs on the blocking pool. The frames handler
 * reads its query first and answers a bad one directly; both handlers then hand their reply and a
 * closure to answer_from_pool. That turns a result, a refusal or an exception into one JSON
 * answer.
 */
#include "api/run_routes.hpp"

#include <exception>
#include <functional>
#include <utility>

#include "api/api_error.hpp"
#include "api/blocking_pool.hpp"
#include "api/frames.hpp"
#include "api/reload.hpp"
#include "api/request_reading.hpp"
#include "api/state_lookup.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

// Built once, on the first call, and shared by later requests. Unknown query keys are ignored and
// all four known ones may be absent.
const json::Record<FramesQuery>& frames_query_record() {
    static const auto record = json::Record<FramesQuery>("FramesQuery", json::UnknownKeys::ignore)
                                   .optional("from", &FramesQuery::from, json::text())
                                   .optional("to", &FramesQuery::to, json::text())
                                   .optional("model", &FramesQuery::model, json::text())
                                   .optional("step", &FramesQuery::step, json::integer<std::uint64_t>());
    return record;
}

// Runs `work` on the blocking pool and answers with its result; a task that throws answers 500
// with `context` in front of its reason.
void answer_from_pool(Reply reply, std::string context, std::function<ApiResult<Json>()> work) {
    // Copies of the task share this one reply, and it can be called through the pointer although
    // the lambda's captures are const.
    auto shared = std::make_shared<Reply>(std::move(reply));
    blocking_pool().post([shared, context = std::move(context), work = std::move(work)] {
        // Without these catches an exception would skip the reply below and leave the request
        // unanswered.
        ApiResult<Json> result = [&]() -> ApiResult<Json> {
            try {
                return work();
            } catch (const std::exception& e) {
                return std::unexpected(internal_error(Error(e.what()).context(context)));
            } catch (...) {
                return std::unexpected(internal_error(Error("the task ended without a result").context(context)));
            }
        }();
        (*shared)(json_answer(result));
    });
}

}  // namespace

void add_run_routes(Router& router, std::shared_ptr<ApiState> state) {
    router.add(Method::get, "/api/frames", [state](Request request, Reply reply) {
        auto query = query_or_answer(request, frames_query_record(), Family::plain_text);
        // The error is already a finished answer, so it is sent as it is.
        if (!query) return reply(std::move(query.error()));
        answer_from_pool(std::move(reply), "frames task",
                         [state, q = std::move(*query)] { return get_frames(run_lookup(*state), q); });
    });
    router.add(Method::post, "/api/reload", [state](Request, Reply reply) {
        answer_from_pool(std::move(reply), "reload task", [state] { return post_reload(*state); });
    });
}

}  // namespace mrv::api
