#pragma once
// GET /api/boats and GET /api/boats/{id}: what the loaded rules hold, every boat in summary,
// and one boat in full with its polar file and what the boat model made of it.
#include <string>
#include <string_view>

#include "boat/rules.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

// {gameRules, options, sails, boats}, the boats in the index's order.
std::string get_boats(const boat::Rules& rules);

// The summary's keys, then `polar` and `derived`; 404 for an unknown id.
http::ApiResult<std::string> get_boat(const boat::Rules& rules, std::string_view id);

}  // namespace mrv::api
