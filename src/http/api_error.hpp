#pragma once
// The one error form of the API: an ApiError (a message and a status) is answered as
// {"error": message} with that status. Handlers make ApiErrors and never write the answer by hand.
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "base/error.hpp"
#include "http/http.hpp"

namespace mrv::http {

struct ApiError {
    std::string message;
    std::uint16_t status = 500;

    friend bool operator==(const ApiError&, const ApiError&) = default;
};

template <class T>
using ApiResult = std::expected<T, ApiError>;

ApiError bad_request(std::string message);
ApiError not_found(std::string message);
ApiError unavailable(std::string message);

// Any failure as a 500 whose message is its whole chain, outermost first, ": "-joined.
ApiError internal_error(const Error& error);
// The same, as the failed side of a result.
inline std::unexpected<ApiError> internal_failure(const Error& error) { return std::unexpected(internal_error(error)); }

// A failed result's ApiError, passed on as the failed side of the caller's own result.
template <class T>
std::unexpected<ApiError> refuse(T&& result) {
    return std::unexpected(std::move(result.error()));
}

// The error answer: the status, Content-Type application/json, body {"error": message}.
Response error_response(const ApiError& error);

// A handler's JSON value: 200, Content-Type application/json, written compactly with its keys in
// insertion order.
Response json_answer(const nlohmann::ordered_json& value);
// A JSON value or an ApiError, each answered in its form.
Response json_answer(const ApiResult<nlohmann::ordered_json>& result);

inline constexpr std::string_view kJsonType = "application/json";

}  // namespace mrv::http
