#pragma once
// The boats endpoints on the route table: GET /api/boats, /api/boats/{id} and the boat's
// /polar, /speed and /table. They compute on the server's thread: the answers are short and the
// rules never change after start. A query that cannot be read is answered as the JSON 400 error.
#include <memory>

#include "boat/rules.hpp"
#include "http/router.hpp"

namespace mrv::api {

void add_boat_routes(http::Router& router, std::shared_ptr<const boat::Rules> rules);

}  // namespace mrv::api
