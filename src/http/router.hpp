#pragma once
// The API's route table and the layers every request goes through: the Host and Origin checks,
// the cross-origin answers of the extension's routes, compression of the API's answers, HEAD for
// every GET route, 405 for a known path asked with another method, the fallback (the page) and
// request tracing.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "http/game_origins.hpp"
#include "http/http.hpp"
#include "http/route_pattern.hpp"

namespace mrv::http {

struct RouteOptions {
    // Answers are compressed when the client accepts it (the API's JSON answers); files, tiles,
    // the lab and the page are sent as they are.
    bool compress = true;
    // zlib's level, 1 to 9; -1 for its default. Large answers made on demand take a fast level.
    int compression_level = -1;
};

class Router {
public:
    // Adds a route; a GET route answers HEAD too. The first route added for a method and path wins.
    Router& add(Method method, std::string_view pattern, Handler handler, RouteOptions options = {});
    // What answers a path that no route has: the page. Without one, 404 with an empty body.
    Router& fallback(Handler handler);
    // The sites the extension's routes answer besides the page's own (the game's and the
    // extensions' by default).
    Router& game_origins(GameOrigins origins);
    // Takes the other router's routes (not its fallback or its sites). A method and path that both declare is a
    // programming error that ends the process.
    Router& merge(Router other);

    struct Route {
        Method method;
        RoutePattern pattern;
        Handler handler;
        RouteOptions options;
    };
    struct Found {
        const Route* route;
        std::vector<PathParam> params;
    };
    struct NotAllowed {
        std::string allow;  // the path's methods: "GET, HEAD, POST"
    };
    struct NoRoute {};
    using Lookup = std::variant<Found, NotAllowed, NoRoute>;

    // The route of a method and a path (as sent): among the patterns that match, the best ranked;
    // then its route of that method (HEAD finds GET), or NotAllowed.
    [[nodiscard]] Lookup find(Method method, std::string_view path) const;

    // Answers a request through every layer.
    void handle(Request request, Reply reply) const;

    // The routes in the order added (docs/api.md is checked against them).
    [[nodiscard]] const std::vector<Route>& routes() const { return routes_; }

private:
    std::vector<Route> routes_;
    std::optional<Handler> fallback_;
    GameOrigins game_origins_;
};

}  // namespace mrv::http
