/*
 * Connects the boats paths to the functions that write their JSON. Each handler calls its function
 * with the shared rules, and json_text_answer turns the result into an HTTP response. Polar, speed
 * and table take the same arguments, so one handler builder serves them all.
 */
#include "api/boats/boat_routes.hpp"

#include <string>
#include <utility>

#include "api/boats/boat_polar.hpp"
#include "api/boats/boat_speed.hpp"
#include "api/boats/boat_table.hpp"
#include "api/boats/boats_list.hpp"
#include "http/api_error.hpp"

namespace mrv::api {
namespace {

// A JSON text already written, as the 200 answer; an ApiError as its error answer.
http::Response json_text_answer(http::ApiResult<std::string> result) {
    if (!result) return http::error_response(result.error());
    http::Response response;
    response.body = std::move(*result);
    response.headers.set("Content-Type", std::string(http::kJsonType));
    return response;
}

using BoatQueryAnswer = http::ApiResult<std::string> (*)(const boat::Rules&, std::string_view, std::string_view);

// The lambda holds its own share of the rules, so they live as long as the handler does. A missing
// id becomes an empty text and is left to the answer function to judge.
http::Handler boat_query_handler(std::shared_ptr<const boat::Rules> rules, BoatQueryAnswer answer) {
    return http::answer_now([rules = std::move(rules), answer](const http::Request& request) {
        return json_text_answer(answer(*rules, request.param("id").value_or(""), request.query));
    });
}

}  // namespace

// Each handler copies the shared pointer, so the caller may drop its own once the routes are
// added.
void add_boat_routes(http::Router& router, std::shared_ptr<const boat::Rules> rules) {
    router.add(http::Method::get, "/api/boats",
               http::answer_now([rules](const http::Request&) { return json_text_answer(get_boats(*rules)); }));
    router.add(http::Method::get, "/api/boats/{id}", http::answer_now([rules](const http::Request& request) {
                   return json_text_answer(get_boat(*rules, request.param("id").value_or("")));
               }));
    router.add(http::Method::get, "/api/boats/{id}/polar", boat_query_handler(rules, get_boat_polar));
    router.add(http::Method::get, "/api/boats/{id}/speed", boat_query_handler(rules, get_boat_speed));
    router.add(http::Method::get, "/api/boats/{id}/table", boat_query_handler(rules, get_boat_table));
}

}  // namespace mrv::api
