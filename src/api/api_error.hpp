#pragma once
// A failure a handler answers: an HTTP status and the message written under `error`.
#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include "base/error.hpp"

namespace mrv::api {

struct ApiError {
    std::uint16_t status = 500;
    std::string message;

    friend bool operator==(const ApiError&, const ApiError&) = default;
};

inline ApiError bad_request(std::string message) { return ApiError{400, std::move(message)}; }
inline ApiError not_found(std::string message) { return ApiError{404, std::move(message)}; }
inline ApiError internal_error(const Error& error) { return ApiError{500, error.chain()}; }

template <class T>
using ApiResult = std::expected<T, ApiError>;

}  // namespace mrv::api
