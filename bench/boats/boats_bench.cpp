// Times the boats endpoints through a real server on 127.0.0.1, one kept-alive connection, and
// prints the median of 50 requests of each: figure: boat_polar_ms, boat_speed_ms,
// boat_table_max_ms (the largest table allowed, 20 000 cells or just under).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/boats/boat_routes.hpp"
#include "boat/rules.hpp"
#include "support/http_client.hpp"
#include "support/served_router.hpp"

namespace {

constexpr int kRuns = 50;
constexpr int kWarmUp = 5;

// GETs on one kept-alive connection, the last answer's body kept.
class Client {
public:
    explicit Client(std::uint16_t port) : connection_(port) {}

    // The status of a GET, its body kept.
    long get(const std::string& path) {
        mrv::test_support::Call call;
        call.path = path;
        call.decoded = decoded_;
        mrv::test_support::Answer answer = connection_.fetch(call);
        body_ = std::move(answer.body);
        return answer.status;
    }
    [[nodiscard]] const std::string& body() const { return body_; }
    // Asks for any compression curl can undo, as a browser does.
    void accept_compression() { decoded_ = true; }

private:
    mrv::test_support::Connection connection_;
    bool decoded_ = false;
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
    auto rules = mrv::boat::load_rules(std::string(MRV_SOURCE_DIR) + "/rules", std::nullopt);
    if (!rules) {
        std::fprintf(stderr, "%s\n", rules.error().chain().c_str());
        return 1;
    }
    mrv::http::Router router;
    mrv::api::add_boat_routes(router, std::make_shared<const mrv::boat::Rules>(std::move(*rules)));
    auto served = mrv::test_support::ServedRouter::start(std::move(router));
    if (!served) {
        std::fprintf(stderr, "%s\n", served.error().chain().c_str());
        return 1;
    }
    Client client(served->port());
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
    return polar < 0 || speed < 0 || table < 0 ? 1 : 0;
}
