/*
 * Reads the passes, the statuses and the land from the feed and leaves the wording of the answer
 * to feed::fetch_answer.
 */
#include "api/weather/fetch_route.hpp"

#include <utility>

#include "feed/fetch_status.hpp"
#include "feed/on_demand_worker.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

http::Response get_fetch(feed::FeedState& feed) {
    std::function<std::optional<feed::PassProgress>()> job;
    // Without a worker `job` stays an empty function. It holds the worker by reference, so it must
    // not be kept beyond this call.
    if (feed.on_demand) job = [&worker = *feed.on_demand] { return feed::on_demand_current(worker); };
    const auto passes = feed::fetch_statuses_with_on_demand(feed.fetch_status, job);
    auto errors = feed::fetch_statuses(feed.fetch_status);
    const auto land = feed::land_description(feed);
    // The same reading of the land as `land`, so the two keys never disagree.
    const bool pending = feed.files_url.has_value() && feed.land_is_default && !land.has_value();
    return http::json_answer(feed::fetch_answer(passes, std::move(errors), land, pending));
}

void add_fetch_route(http::Router& router, std::shared_ptr<feed::FeedState> feed) {
    // The handler shares ownership of the feed, so requests can use it while the route exists.
    router.add(http::Method::get, "/api/fetch",
               http::answer_now([feed = std::move(feed)](const http::Request&) { return get_fetch(*feed); }));
}

}  // namespace mrv::api
