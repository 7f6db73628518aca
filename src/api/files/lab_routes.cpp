/*
 * Answers the lab's listing and its plugin files over HTTP. A missing lab folder gives a listing
 * without plugins but a 404 for each file, and the file route's own refusals are 404s with an
 * empty body.
 */
#include "api/files/lab_routes.hpp"

#include <nlohmann/json.hpp>

#include "api/files/lab_plugins.hpp"
#include "http/api_error.hpp"
#include "http/blocking_pool.hpp"
#include "http/file_answer.hpp"

namespace mrv::api {

namespace {

http::Response not_found_empty() {
    http::Response response;
    response.status = 404;
    return response;
}

}  // namespace

void add_lab_routes(http::Router& router, const std::optional<std::filesystem::path>& lab_dir) {
    router.add(http::Method::get, "/api/lab",
               [lab_dir](http::Request, http::Reply reply) {
                   // The listing reads the disk, so it runs on the blocking pool. The job owns
                   // copies of what it needs, because it can outlive the handler's call.
                   http::blocking_pool().post([lab_dir, reply = std::move(reply)]() mutable {
                       reply(http::json_answer(lab_json(lab_listing(lab_dir))));
                   });
               },
               {.compress = false});
    router.add(http::Method::get, "/api/lab/{name}/{*path}", http::answer_now([lab_dir](const http::Request& request) {
                   if (!lab_dir) return not_found_empty();
                   const auto file =
                       lab_file(*lab_dir, request.param("name").value_or(""), request.param("path").value_or(""));
                   if (!file) return not_found_empty();
                   http::Response response = http::file_answer(*file, request);
                   // Swaps file_answer's own 404 for the empty one, so a file that vanished after
                   // lab_file's check looks like any other missing file.
                   if (response.status == 404) return not_found_empty();
                   response.headers.set("Cache-Control", "no-cache");
                   return response;
               }),
               {.compress = false});
}

}  // namespace mrv::api
