// Times the boats endpoints through a real server on 127.0.0.1, one kept-alive connection, and
// prints the median of 50 requests of each: figure: boat_polar_ms, boat_speed_ms,
// boat_table_max_ms (the largest table allowed, 20 000 cells or just under).
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "api/boats/boat_routes.hpp"
#include "boat/rules.hpp"
#include "http/server.hpp"

namespace {

constexpr int kRuns = 50;
constexpr int kWarmUp = 5;

std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

class Client {
public:
    explicit Client(std::uint16_t port) : port_(port), curl_(curl_easy_init()) {
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, keep_body);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
        curl_easy_setopt(curl_, CURLOPT_NOPROXY, "*");
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client() { curl_easy_cleanup(curl_); }

    // The status of a GET, its body kept.
    long get(const std::string& path) {
        body_.clear();
        const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        if (curl_easy_perform(curl_) != CURLE_OK) return 0;
        long status = 0;
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }
    [[nodiscard]] const std::string& body() const { return body_; }
    // Asks for any compression curl can undo, as a browser does.
    void accept_compression() { curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, ""); }

private:
    std::uint16_t port_;
    CURL* curl_;
    std::string body_;
};

// The median time of one request, in milliseconds; negative when a request failed.
double median_ms(Client& client, const std::string& path) {
    for (int i = 0; i < kWarmUp; ++i) {
        if (client.get(path) != 200) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), client.body().c_str());
            return -1;
        }
    }
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (client.get(path) != 200) return -1;
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return (ms[kRuns / 2 - 1] + ms[kRuns / 2]) / 2;
}

}  // namespace

int main() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto rules = mrv::boat::load_rules(std::string(MRV_SOURCE_DIR) + "/rules", std::nullopt);
    if (!rules) {
        std::fprintf(stderr, "%s\n", rules.error().chain().c_str());
        return 1;
    }
    mrv::http::Router router;
    mrv::api::add_boat_routes(router, std::make_shared<const mrv::boat::Rules>(std::move(*rules)));
    auto server = mrv::http::Server::start(std::make_shared<const mrv::http::Router>(std::move(router)), {});
    if (!server) {
        std::fprintf(stderr, "%s\n", server.error().chain().c_str());
        return 1;
    }
    Client client((*server)->port());
    const double polar = median_ms(client, "/api/boats/imoca/polar?tws=16&options=all&sail=jib");
    const double speed = median_ms(client, "/api/boats/imoca/speed?tws=16&twa=120&options=all&sail=jib");
    // 181 angles by 110 speeds: 19 910 cells, just under the bound of 20 000.
    const std::string largest = "/api/boats/imoca/table?twaStep=1&twsStep=0.5&twsMax=54.5&options=all";
    const double table = median_ms(client, largest);
    std::printf("table answer: %zu bytes\n", client.body().size());
    client.accept_compression();
    std::printf("table answer compressed, as a browser asks it: %.3f ms\n", median_ms(client, largest));
    std::printf("figure: boat_polar_ms %.3f ms\n", polar);
    std::printf("figure: boat_speed_ms %.3f ms\n", speed);
    std::printf("figure: boat_table_max_ms %.3f ms\n", table);
    curl_global_cleanup();
    return polar < 0 || speed < 0 || table < 0 ? 1 : 0;
}
