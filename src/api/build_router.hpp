#pragma once
// The API's router over its state, as the program and the headless server serve it.
#include <filesystem>
#include <memory>
#include <optional>

#include "api/api_state.hpp"
#include "base/error.hpp"
#include "http/router.hpp"

namespace mrv::api {

// Every endpoint over the state; with a page folder, the page's files as the fallback for every
// other path (an error when the folder holds no index.html); without one, other paths get 404.
Result<http::Router> build_router(std::shared_ptr<ApiState> state, const std::optional<std::filesystem::path>& web_dir);

}  // namespace mrv::api
