#include "bench/route_questions/question_scene.hpp"

#include <curl/curl.h>

#include <cstdio>

#include <nlohmann/json.hpp>

namespace mrv::bench {
namespace {

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

Posted post_json(std::uint16_t port, const std::string& path, const std::string& body) {
    Posted out;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return std::fprintf(stderr, "curl_easy_init failed\n"), out;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (out.status != 200)
        std::fprintf(stderr, "POST %s answered %ld: %s\n", path.c_str(), out.status, out.body.substr(0, 300).c_str());
    return out;
}

std::optional<QuestionScene> serve_question_scene(const std::filesystem::path& self) {
    auto api = serve_scene(self);
    if (!api) return std::nullopt;
    const std::string answer = post_route(api->server->port(), scene_route_body(*api));
    if (answer.empty()) return std::nullopt;
    const auto parsed = nlohmann::ordered_json::parse(answer);
    std::printf("route: %s after %.1f h, %zu points\n", parsed["status"].get<std::string>().c_str(),
                parsed["hours"].get<double>(), parsed["points"].size());
    return QuestionScene{std::move(*api), parsed["id"].get<std::string>()};
}

}  // namespace mrv::bench
