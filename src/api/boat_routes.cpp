/*
 * Registers the GET routes under /api/boats and turns the JSON text or ApiError that each answer
 * function returns into a Response. Polar, speed and table share one adapter because their
 * functions have the same signature; the list and the single boat take fewer arguments and get
 * their own lambdas.
 */
#include "api/boat_routes.hpp"

#include <string>
#include <utility>

#include "api/api_error.hpp"
#include "api/boat_polar.hpp"
#include "api/boat_speed.hpp"
#include "api/boat_table.hpp"
#include "api/boats_list.hpp"

namespace mrv::api {
namespace {

// A JSON text already written, as the 200 answer; an ApiError as its error answer.
Response json_text_answer(ApiResult<std::string> result) {
    if (!result) return error_response(result.error());
    Response response;
    response.body = std::move(*result);
    response.headers.set("Content-Type", std::string(kJsonType));
    return response;
}

using BoatQueryAnswer = ApiResult<std::string> (*)(const boat::Rules&, std::string_view, std::string_view);

Handler boat_query_handler(std::shared_ptr<const boat::Rules> rules, BoatQueryAnswer answer) {
    return answer_now([rules = std::move(rules), answer](const Request& request) {
        // A missing id goes on as empty text, and the query goes on unparsed, so the answer
        // function decides what to refuse.
        return json_text_answer(answer(*rules, request.param("id").value_or(""), request.query));
    });
}

}  // namespace

void add_boat_routes(Router& router, std::shared_ptr<const boat::Rules> rules) {
    // Each closure copies the pointer instead of moving it, because the registrations below still
    // need it.
    router.add(Method::get, "/api/boats",
               answer_now([rules](const Request&) { return json_text_answer(get_boats(*rules)); }));
    router.add(Method::get, "/api/boats/{id}", answer_now([rules](const Request& request) {
                   return json_text_answer(get_boat(*rules, request.param("id").value_or("")));
               }));
    router.add(Method::get, "/api/boats/{id}/polar", boat_query_handler(rules, get_boat_polar));
    router.add(Method::get, "/api/boats/{id}/speed", boat_query_handler(rules, get_boat_speed));
    router.add(Method::get, "/api/boats/{id}/table", boat_query_handler(rules, get_boat_table));
}

}  // namespace mrv::api
