#pragma once
// The page's files, the router's fallback: a path's file under the page folder (a folder's
// index.html), else the page's own index.html with 200, since the page handles its own paths.
// GET and HEAD only; every answer says Cache-Control: no-cache.
#include <filesystem>

#include "base/error.hpp"
#include "http/http.hpp"

namespace mrv::api {

// The page service of a folder, or the error "no index.html in <folder>: ..." when the folder
// holds no index.html.
Result<http::Handler> page_service(const std::filesystem::path& folder);

// The page's answer to one request.
http::Response page_answer(const std::filesystem::path& folder, const http::Request& request);

}  // namespace mrv::api
