#pragma once
// The one error of the API's handlers: a message for the page and the HTTP status it is
// answered with. A plain value, passed up unchanged to the answer maker.
#include <cstdint>
#include <expected>
#include <string>

#include "base/error.hpp"

namespace mrv::api {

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
// 500 with the whole chain, outermost first, joined by ": ".
ApiError internal_error(const Error& error);

}  // namespace mrv::api
