/*
 * Decides from the Host and Origin fields whether a request is answered, and builds the headers
 * that let another site read an answer. The checks report by value: an empty error means the
 * request passes, a filled one carries the refusal's text and status. Host and own-origin checks
 * compare with the port the request came in on, so they hold for whichever port was bound. For
 * routes open to other sites, the origin that check_game_origin hands back is the one to pass to
 * preflight_answer or add_cross_origin_headers.
 */
#include "http/safety.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/ascii_case.hpp"
#include "base/text_forms.hpp"

namespace mrv::http {

namespace {
// Host names compare without regard to case.
bool is_own_authority(std::string_view authority, std::uint16_t port) {
    // The port is part of the match: on port 8080 "LOCALHOST:8080" passes, a bare "localhost" does
    // not.
    return ascii_iequals(authority, fmt::format("127.0.0.1:{}", port)) ||
           ascii_iequals(authority, fmt::format("localhost:{}", port));
}

bool is_own_origin(std::string_view origin, std::uint16_t port) {
    constexpr std::string_view scheme = "http://";
    return origin.starts_with(scheme) && is_own_authority(origin.substr(scheme.size()), port);
}

std::size_t count_fields(const Headers& headers, std::string_view name) {
    return static_cast<std::size_t>(std::ranges::count_if(
        headers.fields(), [name](const auto& field) { return ascii_iequals(field.first, name); }));
}

constexpr std::string_view kAllowAll = "*";
}  // namespace

std::optional<ApiError> check_host(const Request& request) {
    // Two Host fields leave the request's target to whoever reads which one: refused outright.
    if (const std::size_t hosts = count_fields(request.headers, "Host"); hosts > 1) {
        return ApiError{fmt::format("refused: {} Host headers, a request names one host", hosts), 400};
    }
    const auto host = request.headers.find("Host");
    // A missing Host is not let through: it falls to the 403 below, quoted as empty text.
    if (host && is_own_authority(*host, request.local_port)) return std::nullopt;
    return ApiError{fmt::format("refused: this API answers only requests to 127.0.0.1:{0} or localhost:{0}, "
                                "not to host {1}",
                                request.local_port, quoted_literal(host.value_or(""))),
                    403};
}

std::optional<ApiError> check_origin(const Request& request) {
    const auto origin = request.headers.find("Origin");
    // Browsers leave Origin off plain same-origin reads, and other programs seldom send it, so its
    // absence passes.
    if (!origin) return std::nullopt;
    if (is_own_origin(*origin, request.local_port)) return std::nullopt;
    return ApiError{
        fmt::format("refused: this API answers only its own page, not the site {}", quoted_literal(*origin)), 403};
}

bool cross_origin_route(Method method, std::string_view path) {
    if (path.starts_with("/api/game/")) return true;
    // OPTIONS counts as well, because a browser asks with it before it sends the POST.
    if (method != Method::post && method != Method::options) return false;
    constexpr std::string_view races = "/api/races/";
    constexpr std::string_view zones = "/zones";
    // The length test keeps the subtraction below from wrapping: "/api/races/zones" has 16
    // characters and matches both ends by sharing a slash, but 17 or fewer leave no id.
    if (!path.starts_with(races) || !path.ends_with(zones) || path.size() <= races.size() + zones.size()) return false;
    const std::string_view id = path.substr(races.size(), path.size() - races.size() - zones.size());
    // The id is a single path segment: "7" passes, "7/x" does not.
    return id.find('/') == std::string_view::npos;
}

bool is_preflight(const Request& request) {
    return request.method == Method::options && request.headers.has("Origin") &&
           request.headers.has("Access-Control-Request-Method");
}

CrossOrigin check_game_origin(const Request& request, const GameOrigins& origins) {
    const auto origin = request.headers.find("Origin");
    // Both members stay empty: nothing to refuse and no origin to name.
    if (!origin) return {};
    // Exactly one Origin is required, since the accepted value is sent back as the one site
    // allowed to read the answer.
    if (count_fields(request.headers, "Origin") == 1 &&
        (is_own_origin(*origin, request.local_port) || origins.allows(*origin))) {
        return {.allowed = std::string(*origin), .refused = std::nullopt};
    }
    return {.allowed = std::nullopt,
            .refused = ApiError{fmt::format("refused: the game's routes answer only the game's site and its browser "
                                            "extension, not the site {}",
                                            quoted_literal(*origin)),
                                403}};
}

Response preflight_answer(std::string_view origin) {
    Response response;
    response.status = 200;
    add_cross_origin_headers(response, origin);
    response.headers.set("Access-Control-Allow-Methods", std::string(kAllowAll));
    response.headers.set("Access-Control-Allow-Headers", std::string(kAllowAll));
    response.headers.add("Vary", "access-control-request-method, access-control-request-headers");
    return response;
}

void add_cross_origin_headers(Response& response, std::string_view origin) {
    // Naming the one origin instead of "*" keeps the answer unreadable to scripts of other sites.
    response.headers.set("Access-Control-Allow-Origin", std::string(origin));
    // Without this a script sees only the few response headers that browsers expose by default.
    response.headers.set("Access-Control-Expose-Headers", std::string(kAllowAll));
}

}  // namespace mrv::http
