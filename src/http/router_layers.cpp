// The layers around the route table, outermost first: tracing, the Host check, the extension's
// cross-origin answers or the Origin check, then the route (or 405, or 404 for an unknown path
// under /api, or the fallback) with compression on the API's routes.
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "base/log.hpp"
#include "http/api_error.hpp"
#include "http/compression.hpp"
#include "http/router.hpp"
#include "http/safety.hpp"

namespace mrv::http {

namespace {
// The request log, looked up once: every lookup by name takes the log's lock.
spdlog::logger& http_log() {
    static const std::shared_ptr<spdlog::logger> log = logger("mrv_api::http");
    return *log;
}

// Logs the request at debug, its answer at debug (at error for a server error) with the time
// taken, then passes the answer on. A client that went away before its answer is no server
// error, whatever its handler made of it: that is logged at info.
Reply traced(const Request& request, Reply reply) {
    spdlog::logger& log = http_log();
    log.debug("request method={} path={}", request.method_text, request.path);
    return Reply([&log, reply = std::move(reply), method = request.method_text, path = request.path,
                  cancel = request.cancel, start = std::chrono::steady_clock::now()](Response response) mutable {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (cancel.fired()) {
            log.info("the client went away before its answer method={} path={} latency_ms={:.3f}", method, path, ms);
        } else if (response.status >= 500) {
            log.error("answer method={} path={} status={} latency_ms={:.3f}", method, path, response.status, ms);
        } else {
            log.debug("answer method={} path={} status={} latency_ms={:.3f}", method, path, response.status, ms);
        }
        reply(std::move(response));
    });
}

// The extension's routes answer by the caller's site, so caches keep one answer a site.
Reply with_cross_origin(Reply reply, std::optional<std::string> origin) {
    return Reply([reply = std::move(reply), origin = std::move(origin)](Response response) mutable {
        if (origin) add_cross_origin_headers(response, *origin);
        const auto vary = response.headers.find("Vary");
        response.headers.set("Vary", vary ? std::string(*vary) + ", origin" : std::string("origin"));
        reply(std::move(response));
    });
}

bool is_api_path(std::string_view path) { return path == "/api" || path.starts_with("/api/"); }

Reply compressed(const Request& request, Reply reply, int level) {
    std::optional<std::string> accept;
    if (auto value = request.headers.find("Accept-Encoding")) accept = std::string(*value);
    return Reply([reply = std::move(reply), accept = std::move(accept), level](Response response) mutable {
        compress_answer(response, accept, level);
        reply(std::move(response));
    });
}
}  // namespace

void Router::handle(Request request, Reply reply) const {
    reply = traced(request, std::move(reply));
    if (auto refused = check_host(request)) return reply(error_response(*refused));

    if (cross_origin_route(request.method, request.path)) {
        CrossOrigin caller = check_game_origin(request, game_origins_);
        reply = with_cross_origin(std::move(reply), caller.allowed);
        if (caller.refused) return reply(error_response(*caller.refused));
        if (caller.allowed && is_preflight(request)) return reply(preflight_answer(*caller.allowed));
    } else if (auto refused = check_origin(request)) {
        return reply(error_response(*refused));
    }

    auto lookup = find(request.method, request.path);
    if (auto* found = std::get_if<Found>(&lookup)) {
        request.params = std::move(found->params);
        if (found->route->options.compress)
            reply = compressed(request, std::move(reply), found->route->options.compression_level);
        return found->route->handler(std::move(request), std::move(reply));
    }
    if (auto* not_allowed = std::get_if<NotAllowed>(&lookup)) {
        Response response;
        response.status = 405;
        response.headers.set("Allow", not_allowed->allow);
        return reply(std::move(response));
    }
    // A mistyped endpoint is an error its caller can read, never the page.
    if (is_api_path(request.path)) return reply(error_response(not_found("no such endpoint: " + request.path)));
    if (fallback_) return (*fallback_)(std::move(request), std::move(reply));
    Response response;
    response.status = 404;
    reply(std::move(response));
}

}  // namespace mrv::http
