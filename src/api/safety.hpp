#pragma once
// Who may talk to the API. It answers only requests addressed to this computer's loopback port
// (a page that renames itself to 127.0.0.1 still sends its own Host), and only pages of its own
// origin, except on the routes the browser extension uses, which answer any origin.
#include <optional>
#include <string_view>

#include "api/api_error.hpp"
#include "api/http.hpp"

namespace mrv::api {

// 403 unless Host is 127.0.0.1:PORT or localhost:PORT.
std::optional<ApiError> check_host(const Request& request);
// 403 when an Origin other than http://127.0.0.1:PORT or http://localhost:PORT is given.
std::optional<ApiError> check_origin(const Request& request);

// The extension's routes: /api/game/* and POST /api/races/{id}/zones, with their preflights.
bool cross_origin_route(Method method, std::string_view path);
// OPTIONS with Origin and Access-Control-Request-Method.
bool is_preflight(const Request& request);
// The permissive answer to a preflight: any origin, method and header.
Response preflight_answer();
// Adds the permissive headers to an answer of an extension's route.
void add_cross_origin_headers(Response& response);

}  // namespace mrv::api
