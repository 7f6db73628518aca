/*
 * Decides by headers, method and path whether a request may be answered, and builds the headers
 * that open some routes to other origins. The two checks return none to let a request pass and a
 * 403 otherwise. They compare with the port the request came in on, so no port is configured here.
 */
#include "api/safety.hpp"

#include <fmt/format.h>

#include "base/ascii_case.hpp"
#include "base/text_forms.hpp"

namespace mrv::api {

namespace {
// Host names compare without regard to case.
bool is_own_authority(std::string_view authority, std::uint16_t port) {
    // The port must be written out: a bare "localhost" does not match.
    return ascii_iequals(authority, fmt::format("127.0.0.1:{}", port)) ||
           ascii_iequals(authority, fmt::format("localhost:{}", port));
}

constexpr std::string_view kAllowAll = "*";
}  // namespace

std::optional<ApiError> check_host(const Request& request) {
    const auto host = request.headers.find("Host");
    // A missing Host is refused too, and quoted as an empty name.
    if (host && is_own_authority(*host, request.local_port)) return std::nullopt;
    return ApiError{fmt::format("refused: this API answers only requests to 127.0.0.1:{0} or localhost:{0}, "
                                "not to host {1}",
                                request.local_port, quoted_literal(host.value_or(""))),
                    403};
}

std::optional<ApiError> check_origin(const Request& request) {
    const auto origin = request.headers.find("Origin");
    // Requests without an Origin pass this check.
    if (!origin) return std::nullopt;
    constexpr std::string_view scheme = "http://";
    if (origin->starts_with(scheme) && is_own_authority(origin->substr(scheme.size()), request.local_port)) {
        return std::nullopt;
    }
    return ApiError{
        fmt::format("refused: this API answers only its own page, not the site {}", quoted_literal(*origin)), 403};
}

bool cross_origin_route(Method method, std::string_view path) {
    if (path.starts_with("/api/game/")) return true;
    if (method != Method::post && method != Method::options) return false;
    constexpr std::string_view races = "/api/races/";
    constexpr std::string_view zones = "/zones";
    // The length test demands a non-empty id. "/api/races/zones" has 16 characters and passes both
    // tests before it, as they share a slash; 16 - 11 - 6 would then wrap round in the substr
    // below.
    if (!path.starts_with(races) || !path.ends_with(zones) || path.size() <= races.size() + zones.size()) return false;
    const std::string_view id = path.substr(races.size(), path.size() - races.size() - zones.size());
    // "/api/races/12/zones" leaves "12" and passes; "/api/races/1/2/zones" leaves "1/2" and does
    // not.
    return id.find('/') == std::string_view::npos;
}

bool is_preflight(const Request& request) {
    return request.method == Method::options && request.headers.has("Origin") &&
           request.headers.has("Access-Control-Request-Method");
}

Response preflight_answer() {
    Response response;
    response.status = 200;
    add_cross_origin_headers(response);
    // Browsers take "*" as a wildcard only for requests without credentials.
    response.headers.set("Access-Control-Allow-Methods", std::string(kAllowAll));
    response.headers.set("Access-Control-Allow-Headers", std::string(kAllowAll));
    response.headers.add("Vary", "origin, access-control-request-method, access-control-request-headers");
    return response;
}

void add_cross_origin_headers(Response& response) {
    response.headers.set("Access-Control-Allow-Origin", std::string(kAllowAll));
    // Lets a page's script read answer headers beyond the few that browsers show by default.
    response.headers.set("Access-Control-Expose-Headers", std::string(kAllowAll));
}

}  // namespace mrv::api
