/*
 * Keeps the routes under way in a map by name, so that other requests can follow or stop them.
 * `register_live` enters a record that shares the guard's stop state, `route_progress` and
 * `stop_routing` look it up, and `LiveGuard::release` takes it out. The map is touched only under
 * `routing_lock`, while the progress has its own lock.
 */
#include "api/routes/live_routes.hpp"

#include <algorithm>
#include <cmath>

#include "api/routes/route_answer.hpp"
#include "api/time_text.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

// Returns a shared copy of the record, so it stays valid after the lock is gone even if the route
// ends meanwhile; null when the name is not there.
std::shared_ptr<LiveRoute> find_live(RouteStore& routes, std::string_view name) {
    auto lock = routes.routing_lock.lock();
    const auto it = routes.routing.find(name);
    return it == routes.routing.end() ? nullptr : it->second;
}

}  // namespace

void LiveGuard::release() {
    // The exchange lets one caller through; a second returns at once, perhaps before the first has
    // finished.
    if (released_.exchange(true)) return;
    stop_.request_stop();
    if (!routes_) return;
    // Declared outside the locked block so that the map's reference is dropped after the lock is
    // released.
    std::shared_ptr<LiveRoute> removed;
    {
        auto lock = routes_->routing_lock.lock();
        const auto it = routes_->routing.find(name_);
        if (it != routes_->routing.end() && it->second == entry_) {
            removed = std::move(it->second);
            routes_->routing.erase(it);
        }
    }
    entry_.reset();
    routes_.reset();
}

// Must be finished before another thread can release the guard, since the guard's fields are
// written without a lock.
std::shared_ptr<search::LiveProgress> register_live(LiveGuard& guard, std::shared_ptr<RouteStore> routes,
                                                    const std::string& name) {
    // Copies of a stop source share one state, so a stop by name reaches the same flag as the
    // guard's release.
    auto entry = std::make_shared<LiveRoute>(LiveRoute{guard.stop_, std::make_shared<search::LiveProgress>()});
    std::shared_ptr<LiveRoute> replaced;
    {
        auto lock = routes->routing_lock.lock();
        auto& slot = routes->routing[name];
        replaced = std::exchange(slot, entry);
    }
    guard.routes_ = std::move(routes);
    guard.name_ = name;
    guard.entry_ = entry;
    return entry->progress;
}

Json progress_json(search::LiveProgress& progress, std::optional<std::uint32_t> search,
                   std::optional<std::uint64_t> from, std::optional<std::size_t> place) {
    // What is answered is copied under the lock and written out after it: the search waits on
    // this lock to publish, and thinning and writing the isochrones is the slow part.
    search::LiveState seen;
    std::size_t first = 0;
    {
        auto live = progress.lock();
        const std::size_t n = live->isochrone_lines.size();
        // `from` counts only within the same search, as a new one starts its lines afresh. With 12
        // lines, `from` 9 sends the last 3 and 40 is cut to 12 and sends none; another search
        // number sends all 12.
        if (search && *search == live->search && from) first = std::size_t(std::min<std::uint64_t>(*from, n));
        seen.isochrone_lines.assign(live->isochrone_lines.begin() + static_cast<std::ptrdiff_t>(first),
                                    live->isochrone_lines.end());
        seen.live_path = live->live_path;
        seen.stage = live->stage;
        seen.time = live->time;
        seen.to_go = live->to_go;
        seen.search = live->search;
    }
    const double origin = seen.live_path.empty() ? seen.time : seen.live_path.front().time;
    Json out;
    out["search"] = seen.search;
    if (place) {
        out["phase"] = "waiting";
        out["place"] = *place;
    } else {
        out["phase"] = seen.stage.empty() ? std::string_view("route") : seen.stage;
    }
    out["t"] = time_text(seen.time);
    out["hours"] = seen.live_path.empty() ? 0.0 : rounded((seen.time - origin) / 3600, 3);
    // JSON has no infinity or NaN, so a distance not known yet is written as null.
    out["toGo"] = std::isfinite(seen.to_go) ? Json(rounded(seen.to_go, 1)) : Json(nullptr);
    out["from"] = first;
    Json isochrones = Json::array();
    for (const search::IsochroneLines& lines : seen.isochrone_lines)
        isochrones.push_back(isochrone_json(lines, origin));
    out["isochrones"] = std::move(isochrones);
    Json path = Json::array();
    for (const search::PathPoint& p : seen.live_path)
        path.push_back(Json::array({rounded(p.lon, 5), rounded(p.lat, 5)}));
    out["path"] = std::move(path);
    return out;
}

http::ApiResult<Json> route_progress(RouteStore& routes, std::string_view name, std::optional<std::uint32_t> search,
                                     std::optional<std::uint64_t> from, const RouteQueue& queue) {
    const std::shared_ptr<LiveRoute> live = find_live(routes, name);
    if (!live) return std::unexpected(http::not_found(std::string(kNoLiveRoute)));
    return progress_json(*live->progress, search, from, queue.place_of(live->progress.get()));
}

std::optional<http::ApiError> stop_routing(RouteStore& routes, std::string_view name) {
    const std::shared_ptr<LiveRoute> live = find_live(routes, name);
    if (!live) return http::not_found(std::string(kNoLiveRoute));
    // Only asks for the stop: the name stays in the map until the guard is released.
    live->stop.request_stop();
    return std::nullopt;
}

}  // namespace mrv::api
