/*
 * Serves the page's three update routes from one shared Updates record, which the handlers keep
 * alive. A status request is answered at once, while a check request holds its reply until the
 * check has ended and then sends the resulting status. An install request only starts the work and
 * answers 202, so its progress has to be followed through the status.
 */
#include "app/update_router.hpp"

#include <utility>

#include "app/update_check.hpp"
#include "app/update_install.hpp"
#include "http/api_error.hpp"

namespace mrv::app {
namespace {

using http::Method;
using http::Reply;
using http::Request;
using http::Response;

Response status_answer(Updates& updates) { return http::json_answer(update_status_json(update_status(updates))); }

// The check waits on its request, so it runs on a task and answers when it has ended.
void post_update_check(const std::shared_ptr<Updates>& updates, Reply reply) {
    // std::function needs a callable it can copy, so the reply sits behind a shared_ptr and need
    // not be copyable itself.
    start_update_task(updates, [updates, reply = std::make_shared<Reply>(std::move(reply))] {
        update_check(*updates, false, false);
        (*reply)(status_answer(*updates));
    });
}

Response post_update_install(const std::shared_ptr<Updates>& updates) {
    bool pending = false;
    {
        // The lock is held for this look only and is released before the install is started.
        auto held = updates->pending_lock.lock();
        pending = updates->pending.has_value();
    }
    if (!pending) return http::error_response(http::not_found("no update is out"));
    start_update_install(updates);
    Response response = http::json_answer(nlohmann::ordered_json{{"installing", true}});
    response.status = 202;
    return response;
}

}  // namespace

http::Router update_router(const std::shared_ptr<Updates>& updates) {
    http::Router router;
    router.add(Method::get, "/api/app/update",
               http::answer_now([updates](const Request&) { return status_answer(*updates); }));
    router.add(Method::post, "/api/app/update/check",
               [updates](const Request&, Reply reply) { post_update_check(updates, std::move(reply)); });
    router.add(Method::post, "/api/app/update/install",
               http::answer_now([updates](const Request&) { return post_update_install(updates); }));
    return router;
}

}  // namespace mrv::app
