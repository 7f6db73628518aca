/*
 * Builds the ApiErrors that handlers return, and turns them or a handler's JSON value into a
 * Response. Both kinds of answer pass through json_response, so the content type and the treatment
 * of malformed text are the same for each, and only status and body differ.
 */
#include "http/api_error.hpp"

#include <utility>

#include <nlohmann/json.hpp>

namespace mrv::http {

namespace {
Response json_response(std::uint16_t status, const nlohmann::ordered_json& value) {
    Response response;
    response.status = status;
    // Text that is not UTF-8 is written with replacement characters rather than failing.
    response.body = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    response.headers.set("Content-Type", std::string(kJsonType));
    return response;
}
}  // namespace

ApiError bad_request(std::string message) { return {std::move(message), 400}; }
ApiError not_found(std::string message) { return {std::move(message), 404}; }
ApiError unavailable(std::string message) { return {std::move(message), 503}; }

// The whole chain becomes the message, so context added to an Error on its way up is sent to the
// client.
ApiError internal_error(const Error& error) { return {error.chain(), 500}; }

Response error_response(const ApiError& error) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["error"] = error.message;
    return json_response(error.status, body);
}

Response json_answer(const nlohmann::ordered_json& value) { return json_response(200, value); }

Response json_answer(const ApiResult<nlohmann::ordered_json>& result) {
    if (result) return json_answer(*result);
    return error_response(result.error());
}

}  // namespace mrv::http
