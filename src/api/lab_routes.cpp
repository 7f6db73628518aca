/*
 * Serves the lab folder through two routes, a listing and the files under each name. The listing
 * is made on the blocking pool and replied to from there, while a file is answered directly by the
 * handler. Failed file lookups all end in the same bare 404.
 */
#include "api/lab_routes.hpp"

#include <nlohmann/json.hpp>

#include "api/api_error.hpp"
#include "api/blocking_pool.hpp"
#include "api/file_answer.hpp"
#include "api/lab_plugins.hpp"

namespace mrv::api {

namespace {

Response not_found_empty() {
    Response response;
    response.status = 404;
    return response;
}

}  // namespace

void add_lab_routes(Router& router, const std::optional<std::filesystem::path>& lab_dir) {
    router.add(Method::get, "/api/lab",
               [lab_dir](Request, Reply reply) {
                   // The lambda is mutable because calling a moved-in reply may change it.
                   blocking_pool().post([lab_dir, reply = std::move(reply)]() mutable {
                       reply(json_answer(lab_json(lab_listing(lab_dir))));
                   });
               },
               {.compress = false});
    router.add(Method::get, "/api/lab/{name}/{*path}", answer_now([lab_dir](const Request& request) {
                   if (!lab_dir) return not_found_empty();
                   const auto file =
                       lab_file(*lab_dir, request.param("name").value_or(""), request.param("path").value_or(""));
                   if (!file) return not_found_empty();
                   Response response = file_answer(*file, request);
                   // A 404 from file_answer is swapped for the bare one, so it matches the other
                   // two misses.
                   if (response.status == 404) return not_found_empty();
                   // Browsers may store the file but must revalidate it before reuse.
                   response.headers.set("Cache-Control", "no-cache");
                   return response;
               }),
               {.compress = false});
}

}  // namespace mrv::api
