#include "api/fetch_route.hpp"

#include <utility>

#include "api/api_error.hpp"
#include "api/api_state.hpp"
#include "api/fetch_status.hpp"

namespace mrv::api {

Response get_fetch(ApiState& state) {
    // The on-demand worker's job joins the passes once that worker exists.
    const auto passes = fetch_statuses_with_on_demand(state.fetch_status);
    auto errors = fetch_statuses(state.fetch_status);
    const auto land = land_description(state);
    const bool pending = state.files_url.has_value() && state.land_is_default && !land.has_value();
    return json_answer(fetch_answer(passes, std::move(errors), land, pending));
}

void add_fetch_route(Router& router, std::shared_ptr<ApiState> state) {
    router.add(Method::get, "/api/fetch",
               answer_now([state = std::move(state)](const Request&) { return get_fetch(*state); }));
}

}  // namespace mrv::api
