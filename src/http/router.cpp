/*
 * Keeps the routes in the order added and looks them up in two passes. The first picks the best
 * ranked pattern matching the path, whatever its method; the second gathers the routes with that
 * pattern's text and picks one by method, or lists the methods for a refusal.
 */
#include "http/router.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "base/fatal.hpp"

namespace mrv::http {

Router& Router::add(Method method, std::string_view pattern, Handler handler, RouteOptions options) {
    routes_.push_back({method, RoutePattern(pattern), std::move(handler), options});
    return *this;
}

Router& Router::merge(Router other) {
    for (Route& route : other.routes_) {
        // Routes already taken over are compared too, so a pair repeated within the other router
        // is also fatal.
        for (const Route& mine : routes_) {
            if (mine.method == route.method && mine.pattern.text() == route.pattern.text()) {
                fatal(fmt::format("two routers declare {} {}", method_name(route.method), route.pattern.text()));
            }
        }
        routes_.push_back(std::move(route));
    }
    return *this;
}

Router& Router::game_origins(GameOrigins origins) {
    game_origins_ = std::move(origins);
    return *this;
}

Router& Router::fallback(Handler handler) {
    fallback_ = std::move(handler);
    return *this;
}

Router::Lookup Router::find(Method method, std::string_view path) const {
    // The best ranked pattern that matches; its routes share its text.
    const RoutePattern* best = nullptr;
    std::vector<PathParam> best_params;
    for (const Route& route : routes_) {
        // Ranks compare from the left, so "/a/{x}" (2, 1) beats "/{y}/b" (1, 2). On equal ranks
        // the earlier route stays.
        if (best && route.pattern.rank() <= best->rank()) continue;
        if (auto params = route.pattern.match(path)) {
            best = &route.pattern;
            best_params = std::move(*params);
        }
    }
    if (!best) return NoRoute{};

    const Route* chosen = nullptr;
    const Route* get_route = nullptr;
    std::vector<Method> methods;
    for (const Route& route : routes_) {
        // Patterns are grouped by spelling: "/x/{a}" and "/x/{b}" do not share their methods, so
        // routes for one path need the same parameter names.
        if (route.pattern.text() != best->text()) continue;
        if (route.method == method && !chosen) chosen = &route;
        if (route.method == Method::get && !get_route) get_route = &route;
        if (std::ranges::find(methods, route.method) == methods.end()) methods.push_back(route.method);
        if (route.method == Method::get && std::ranges::find(methods, Method::head) == methods.end()) {
            methods.push_back(Method::head);
        }
    }
    // A HEAD route of its own goes first; GET only stands in for it.
    if (!chosen && method == Method::head) chosen = get_route;
    // The pointer leads into routes_, so adding routes afterwards can invalidate it.
    if (chosen) return Found{chosen, std::move(best_params)};

    // Sorting makes the list independent of the order in which routes were added.
    std::ranges::sort(methods);
    std::string allow;
    for (Method m : methods) {
        if (!allow.empty()) allow += ", ";
        allow += method_name(m);
    }
    return NotAllowed{std::move(allow)};
}

}  // namespace mrv::http
