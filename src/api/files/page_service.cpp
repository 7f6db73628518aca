/*
 * Serves the web app's files and falls back to its index.html for paths that match none.
 * page_service checks the folder once and returns a handler; each request then goes through
 * page_answer, which adds the cache header to whatever page_file chose.
 */
#include "api/files/page_service.hpp"

#include <system_error>
#include <utility>

#include "base/log.hpp"
#include "http/file_answer.hpp"
#include "http/request_path.hpp"

namespace mrv::api {

namespace {
http::Response page_file(const std::filesystem::path& folder, const http::Request& request) {
    if (request.method != http::Method::get && request.method != http::Method::head) {
        http::Response refused;
        refused.status = 405;
        refused.headers.set("Allow", "GET, HEAD");
        return refused;
    }
    std::error_code ec;
    if (auto place = http::resolve_under(folder, request.path)) {
        // A folder without an index.html of its own fails the next test and gets the page's
        // index.html.
        if (std::filesystem::is_directory(*place, ec)) *place /= "index.html";
        if (std::filesystem::is_regular_file(*place, ec)) return http::file_answer(*place, request);
    }
    return http::file_answer(folder / "index.html", request);
}
}  // namespace

http::Response page_answer(const std::filesystem::path& folder, const http::Request& request) {
    http::Response response = page_file(folder, request);
    // Set here, after all of page_file's returns, so the 405 carries it too.
    response.headers.set("Cache-Control", "no-cache");
    return response;
}

Result<http::Handler> page_service(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder / "index.html", ec)) {
        return fail("no index.html in {}: build the web app first (cd web && npm run build)", folder.string());
    }
    logger("mrv_api")->info("serving the web app from {}", folder.string());
    return [folder](http::Request request, http::Reply reply) { reply(page_answer(folder, request)); };
}

}  // namespace mrv::api
