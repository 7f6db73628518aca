#pragma once
// GET /api/lab (the plugins listed) and GET /api/lab/{name}/{*path} (a plugin's files). Never
// compressed; nothing here answers the error JSON.
#include <filesystem>
#include <optional>

#include "http/router.hpp"

namespace mrv::api {

void add_lab_routes(http::Router& router, const std::optional<std::filesystem::path>& lab_dir);

}  // namespace mrv::api
