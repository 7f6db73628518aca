/*
 * Serves the built web app from one folder. page_service checks once that the app is there and
 * returns a handler; each request then goes through page_answer, which sets the cache header on
 * whatever page_file chose, the 405 included.
 */
#include "api/page_service.hpp"

#include <system_error>
#include <utility>

#include "api/file_answer.hpp"
#include "api/request_path.hpp"
#include "base/log.hpp"

namespace mrv::api {

namespace {
Response page_file(const std::filesystem::path& folder, const Request& request) {
    if (request.method != Method::get && request.method != Method::head) {
        Response refused;
        refused.status = 405;
        refused.headers.set("Allow", "GET, HEAD");
        return refused;
    }
    std::error_code ec;
    if (auto place = resolve_under(folder, request.path)) {
        // A folder stands for its own index.html, which must exist as a regular file to be used.
        if (std::filesystem::is_directory(*place, ec)) *place /= "index.html";
        if (std::filesystem::is_regular_file(*place, ec)) return file_answer(*place, request);
    }
    // Paths that match no file get the app's main page with its normal answer, so addresses known
    // only to the page's own script still open.
    return file_answer(folder / "index.html", request);
}
}  // namespace

Response page_answer(const std::filesystem::path& folder, const Request& request) {
    Response response = page_file(folder, request);
    response.headers.set("Cache-Control", "no-cache");
    return response;
}

Result<Handler> page_service(const std::filesystem::path& folder) {
    std::error_code ec;
    // Checked before a handler exists, so a folder without a built app fails here and not at the
    // first request.
    if (!std::filesystem::is_regular_file(folder / "index.html", ec)) {
        return fail("no index.html in {}: build the web app first (cd web && npm run build)", folder.string());
    }
    logger("mrv_api")->info("serving the web app from {}", folder.string());
    return [folder](Request request, Reply reply) { reply(page_answer(folder, request)); };
}

}  // namespace mrv::api
