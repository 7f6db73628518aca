/*
 * Builds on the API scene by posting its route once and keeping the id from the answer, so that
 * later requests can name that route. The general JSON post hands back status and body even on
 * failure, leaving the caller to decide.
 */
#include "bench/route_questions/question_scene.hpp"

#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "support/http_client.hpp"

namespace mrv::bench {
Posted post_json(std::uint16_t port, const std::string& path, const std::string& body) {
    test_support::Answer answer = test_support::fetch(
        port, {.method = "POST", .path = path, .headers = {"Content-Type: application/json"}, .body = body});
    Posted out{.status = answer.status, .body = std::move(answer.body)};
    if (out.status != 200)
        std::fprintf(stderr, "POST %s answered %ld: %s\n", path.c_str(), out.status, out.body.substr(0, 300).c_str());
    return out;
}

std::optional<QuestionScene> serve_question_scene(const std::filesystem::path& self) {
    auto api = serve_scene(self);
    if (!api) return std::nullopt;
    // An empty answer marks a failed post and must be caught here, as parsing empty text would
    // throw.
    const std::string answer = post_route(api->server.port(), scene_route_body(*api));
    if (answer.empty()) return std::nullopt;
    const auto parsed = nlohmann::ordered_json::parse(answer);
    std::printf("route: %s after %.1f h, %zu points\n", parsed["status"].get<std::string>().c_str(),
                parsed["hours"].get<double>(), parsed["points"].size());
    // The id comes from the parsed copy, so moving the scene leaves it intact.
    return QuestionScene{std::move(*api), parsed["id"].get<std::string>()};
}

}  // namespace mrv::bench
