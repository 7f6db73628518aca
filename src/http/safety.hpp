#pragma once
// Who may talk to the API. It answers only requests addressed to this computer's loopback port
// (a page that renames itself to 127.0.0.1 still sends its own Host), and only pages of its own
// origin, except on the routes the browser extension uses, which also answer the game's sites
// and the browser extensions (game_origins.hpp) and name the caller's origin in their answer.
#include <optional>
#include <string_view>

#include "http/api_error.hpp"
#include "http/game_origins.hpp"
#include "http/http.hpp"

namespace mrv::http {

// 403 unless Host is 127.0.0.1:PORT or localhost:PORT; 400 for more than one Host.
std::optional<ApiError> check_host(const Request& request);
// 403 when an Origin other than http://127.0.0.1:PORT or http://localhost:PORT is given.
std::optional<ApiError> check_origin(const Request& request);

// The extension's routes: /api/game/* and POST /api/races/{id}/zones, with their preflights.
bool cross_origin_route(Method method, std::string_view path);
// OPTIONS with Origin and Access-Control-Request-Method.
bool is_preflight(const Request& request);

// Who calls one of the extension's routes: no site (no Origin: the page itself or the
// extension's background without one), a site the routes answer (its Origin, to be named in the
// answer), or a refusal (403) for any other site, "null", or more than one Origin.
struct CrossOrigin {
    std::optional<std::string> allowed;
    std::optional<ApiError> refused;
};
CrossOrigin check_game_origin(const Request& request, const GameOrigins& origins);

// The answer to an allowed site's preflight: that origin, any method and header.
Response preflight_answer(std::string_view origin);
// Names the allowed origin in an answer of an extension's route.
void add_cross_origin_headers(Response& response, std::string_view origin);

}  // namespace mrv::http
