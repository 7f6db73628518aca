/*
 * Answers the fetch request by joining the fetch loop's statuses with the on-demand worker's
 * current progress, then adding the land's condition. It changes nothing in the state itself.
 */
#include "api/fetch_route.hpp"

#include <utility>

#include "api/api_state.hpp"
#include "feed/fetch_status.hpp"
#include "feed/on_demand_worker.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

http::Response get_fetch(ApiState& state) {
    std::function<std::optional<feed::PassProgress>()> job;
    // Without a worker the job stays an empty function. It borrows the worker by reference, which
    // is enough because it is used only within this call.
    if (state.feed.on_demand) job = [&worker = *state.feed.on_demand] { return feed::on_demand_current(worker); };
    const auto passes = feed::fetch_statuses_with_on_demand(state.feed.fetch_status, job);
    auto errors = feed::fetch_statuses(state.feed.fetch_status);
    // Land is pending only when a file host is set, the default land is wanted and none is
    // described yet; with no file host it is false.
    const auto land = feed::land_description(state.feed);
    // The same reading of the land as `land`, so the two keys never disagree.
    const bool pending = state.feed.files_url.has_value() && state.feed.land_is_default && !land.has_value();
    return http::json_answer(feed::fetch_answer(passes, std::move(errors), land, pending));
}

void add_fetch_route(http::Router& router, std::shared_ptr<ApiState> state) {
    router.add(http::Method::get, "/api/fetch",
               http::answer_now([state = std::move(state)](const http::Request&) { return get_fetch(*state); }));
}

}  // namespace mrv::api
