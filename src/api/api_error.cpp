/*
 * Pairs each message with its fixed HTTP status; internal_error flattens an error chain into the
 * message of a 500.
 */
#include "api/api_error.hpp"

namespace mrv::api {

ApiError bad_request(std::string message) { return {std::move(message), 400}; }
ApiError not_found(std::string message) { return {std::move(message), 404}; }
ApiError unavailable(std::string message) { return {std::move(message), 503}; }
ApiError internal_error(const Error& error) { return {error.chain(), 500}; }

}  // namespace mrv::api
