#pragma once
// Routes under way by their live name: the record the search fills, the guard that takes the
// name away when the request ends however it ends, the progress answer and the stop.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "api/route_store.hpp"
#include "api/routes/route_queue.hpp"
#include "http/api_error.hpp"
#include "search/live_progress.hpp"

namespace mrv::api {

struct LiveRoute {
    std::stop_source stop;
    std::shared_ptr<search::LiveProgress> progress;
};

inline constexpr std::string_view kNoLiveRoute = "no route under way by this name: it has ended, or not begun yet";

// Held by a route request from its first check to its end. Releasing it sets the stop flag and,
// when a name was registered, removes the name, but only while the map still holds this
// guard's own record: a later route under the same name keeps its entry.
class LiveGuard {
public:
    explicit LiveGuard(std::stop_source stop) : stop_(std::move(stop)) {}
    LiveGuard(const LiveGuard&) = delete;
    LiveGuard& operator=(const LiveGuard&) = delete;
    ~LiveGuard() { release(); }

    // Stops the route and gives up the name, once, from whichever thread comes first.
    void release();

private:
    friend std::shared_ptr<search::LiveProgress> register_live(LiveGuard& guard, std::shared_ptr<RouteStore> routes,
                                                               const std::string& name);
    std::atomic<bool> released_{false};
    std::stop_source stop_;
    std::shared_ptr<RouteStore> routes_;
    std::string name_;
    std::shared_ptr<LiveRoute> entry_;
};

// A fresh progress record entered under the name, replacing any entry of that name (whose route
// keeps running, no longer reachable by name); the guard now holds the name.
std::shared_ptr<search::LiveProgress> register_live(LiveGuard& guard, std::shared_ptr<RouteStore> routes,
                                                    const std::string& name);

// The progress answer; `search` and `from` as the page last saw them. A route that waits for a
// search slot answers the phase "waiting" and its `place` in the line (1 for the next to start).
nlohmann::ordered_json progress_json(search::LiveProgress& progress, std::optional<std::uint32_t> search,
                                     std::optional<std::uint64_t> from,
                                     std::optional<std::size_t> place = std::nullopt);

// GET /api/routing/{name}: 200 with the progress, 404 when no route runs by that name; the
// route's place is looked up in `queue`.
http::ApiResult<nlohmann::ordered_json> route_progress(RouteStore& routes, std::string_view name,
                                                       std::optional<std::uint32_t> search,
                                                       std::optional<std::uint64_t> from,
                                                       const RouteQueue& queue = route_queue());

// POST /api/routing/{name}/stop: sets the route's stop flag; 404 when none runs by that name.
std::optional<http::ApiError> stop_routing(RouteStore& routes, std::string_view name);

}  // namespace mrv::api
