#include "api/fetch_route.hpp"

#include <utility>

#include "api/api_state.hpp"
#include "api/fetch_status.hpp"
#include "api/on_demand_worker.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

http::Response get_fetch(ApiState& state) {
    std::function<std::optional<PassProgress>()> job;
    if (state.on_demand) job = [&worker = *state.on_demand] { return on_demand_current(worker); };
    const auto passes = fetch_statuses_with_on_demand(state.fetch_status, job);
    auto errors = fetch_statuses(state.fetch_status);
    const auto land = land_description(state);
    // The same reading of the land as `land`, so the two keys never disagree.
    const bool pending = state.files_url.has_value() && state.land_is_default && !land.has_value();
    return http::json_answer(fetch_answer(passes, std::move(errors), land, pending));
}

void add_fetch_route(http::Router& router, std::shared_ptr<ApiState> state) {
    router.add(http::Method::get, "/api/fetch",
               http::answer_now([state = std::move(state)](const http::Request&) { return get_fetch(*state); }));
}

}  // namespace mrv::api
