#pragma once
// GET /api/grid: one variable of one run at one lead over the whole grid or a box, as JSON, MRVG
// or PNG, tagged so that a client holding the answer gets 304. The work runs on the blocking
// pool so that a whole-globe image does not hold up the server's threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "api/field_store.hpp"
#include "api/others_store.hpp"
#include "feed/feed_state.hpp"
#include "http/api_error.hpp"
#include "http/http.hpp"
#include "http/router.hpp"

namespace mrv::api {

struct GridQuery {
    std::optional<std::string> model;
    std::optional<std::string> cmp;
    std::optional<std::string> cycle;
    std::uint32_t lead = 0;
    std::optional<std::string> var;
    std::optional<std::string> bbox;
    std::optional<std::string> format;
    std::optional<std::string> blend_cycle;
    std::optional<std::uint32_t> blend_lead;
    std::optional<double> blend_share;
};

// The compared run's part of a wind difference's tag: its model, its cycle and its last lead, so
// that the tag changes when the run gains a lead under the same cycle.
std::string compare_tag(const wind::Run& compared);

// The answer to a read query; refusals as ApiErrors.
http::ApiResult<http::Response> get_grid(feed::FeedState& feed, OthersStore& others, FieldStore& fields,
                                         std::int64_t start, const http::Headers& headers, const GridQuery& query);

// `start` is the state's start, part of every tag: a restarted API answers anew.
void add_grid_route(http::Router& router, const std::shared_ptr<feed::FeedState>& feed,
                    const std::shared_ptr<OthersStore>& others, const std::shared_ptr<FieldStore>& fields,
                    std::int64_t start);

}  // namespace mrv::api
