// Answer times at a steady 200 requests a second, sent by Debian's wrk to a server running in
// this program: first GET /api/health on an idle server; then, while two transatlantic routes
// of the route benchmark's scene run at once (one followed every 250 ms by a poller asking its
// progress as the page does), GET /api/health and GET /api/routing/{name} in turn; last, GET
// /api/runs while 80 of these routes are posted at once (four search, sixteen wait in line, the
// rest are refused).
//   mrv_bench_api_load [seconds]   (30 by default, for each of the three loads)
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/health.hpp"
#include "api/routes/route_queue.hpp"
#include "bench/route_api/api_scene.hpp"
#include "support/http_client.hpp"
#include "support/served_router.hpp"

extern char** environ;

namespace {

using namespace std::chrono;

// The one wrk script of the three loads; the environment names its figures.
std::string paced_script() { return std::string(MRV_SOURCE_DIR) + "/bench/api_load/paced.lua"; }

// Runs wrk to the end; its exit status.
int run_wrk(const std::string& seconds, const std::string& script, const std::string& url,
            std::vector<std::string> env_extra = {}) {
    std::vector<std::string> args{"wrk", "-t2", "-c4", "-d" + seconds + "s", "--latency", "-s", script, url};
    std::vector<char*> argv_wrk;
    for (auto& a : args) argv_wrk.push_back(a.data());
    argv_wrk.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    for (auto& e : env_extra) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "wrk", nullptr, nullptr, argv_wrk.data(), envp.data()) != 0) {
        std::fprintf(stderr, "api_load: cannot run wrk (scripts/setup installs it)\n");
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// A GET or an empty POST on loopback: the status and the body.
std::pair<long, std::string> ask(std::uint16_t port, const std::string& path, bool post = false) {
    using mrv::test_support::Call;
    const Call call = post ? Call{.method = "POST", .path = path, .body = std::string()} : Call{.path = path};
    auto answer = mrv::test_support::fetch(port, call);
    return {answer.status, std::move(answer.body)};
}

bool searching(std::uint16_t port, const std::string& name) {
    const auto [status, body] = ask(port, "/api/routing/" + name);
    return status == 200 && nlohmann::json::parse(body).value("search", 0) >= 1;
}

int idle_health(const std::string& seconds) {
    mrv::http::Router router;
    mrv::api::add_health_route(router, [] { return std::optional<std::string>("Natural Earth 1:10m"); });
    auto served = mrv::test_support::ServedRouter::start(std::move(router));
    if (!served) {
        std::fprintf(stderr, "api_load: %s\n", served.error().chain().c_str());
        return 1;
    }
    const std::string url = served->url("/api/health");
    return run_wrk(seconds, paced_script(), url, {"MRV_FIGURE=api_health"});
}

int while_routing(const std::string& seconds, const mrv::bench::ApiScene& scene) {
    const std::uint16_t port = scene.server.port();
    std::vector<std::jthread> routes;
    for (const char* name : {"bench1", "bench2"}) {
        routes.emplace_back(
            [&, body = mrv::bench::scene_route_body(scene, name)] { (void)mrv::bench::post_route(port, body); });
    }
    for (int i = 0; i < 6000 && !(searching(port, "bench1") && searching(port, "bench2")); ++i) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    // The page's poller: every 250 ms, only what is new since its last answer.
    std::atomic<bool> polling{true};
    std::atomic<std::uint64_t> polls{0};
    std::jthread poller([&] {
        std::uint64_t search = 0, from = 0;
        while (polling) {
            const std::string path =
                "/api/routing/bench1?search=" + std::to_string(search) + "&from=" + std::to_string(from);
            const auto [status, body] = ask(port, path);
            if (status == 200) {
                const auto answer = nlohmann::json::parse(body);
                search = answer["search"].get<std::uint64_t>();
                from = answer["from"].get<std::uint64_t>() + answer["isochrones"].size();
                ++polls;
            }
            std::this_thread::sleep_for(milliseconds(250));
        }
    });
    const int status = run_wrk(seconds, paced_script(), "http://127.0.0.1:" + std::to_string(port),
                               {"MRV_FIGURE=api_poll", "MRV_LIVE=bench1"});
    const bool both_ran = searching(port, "bench1") && searching(port, "bench2");
    polling = false;
    std::printf("the poller asked %llu times; both routes %s\n", static_cast<unsigned long long>(polls.load()),
                both_ran ? "ran throughout" : "had ended before the load did: run it for fewer seconds");
    for (const char* name : {"bench1", "bench2"}) ask(port, std::string("/api/routing/") + name + "/stop", true);
    return status;
}

// 80 routes posted at once, each with a live name: GET /api/runs paced as in the other loads
// while four search and sixteen wait; then every route is stopped by name.
int while_crowded(const std::string& seconds, const mrv::bench::ApiScene& scene) {
    constexpr int kRoutes = 80;
    const std::uint16_t port = scene.server.port();
    std::vector<long> statuses(kRoutes, 0);
    std::atomic<int> answered{0};
    std::vector<std::jthread> routes;
    for (int i = 0; i < kRoutes; ++i) {
        routes.emplace_back([&, i, body = mrv::bench::scene_route_body(scene, "crowd" + std::to_string(i))] {
            statuses[std::size_t(i)] = mrv::test_support::fetch(port, {.method = "POST",
                                                                       .path = "/api/route",
                                                                       .headers = {"Content-Type: application/json"},
                                                                       .body = body})
                                           .status;
            ++answered;
        });
    }
    // The refusals come back at once; the others wait or search.
    const int held = int(mrv::api::kRouteSlots + mrv::api::kRoutesWaitingMax);
    for (int i = 0; i < 6000 && answered < kRoutes - held; ++i) std::this_thread::sleep_for(milliseconds(10));
    std::printf("80 routes posted: %d answered at once, %zu waiting\n", answered.load(),
                mrv::api::route_queue().waiting());
    const int status = run_wrk(seconds, paced_script(), "http://127.0.0.1:" + std::to_string(port) + "/api/runs",
                               {"MRV_FIGURE=api_runs"});
    std::printf("still waiting at the end: %zu\n", mrv::api::route_queue().waiting());
    for (int i = 0; i < kRoutes; ++i) ask(port, "/api/routing/crowd" + std::to_string(i) + "/stop", true);
    routes.clear();
    std::map<long, int> by_status;
    for (long s : statuses) ++by_status[s];
    for (const auto& [s, n] : by_status) std::printf("  %d answered %ld\n", n, s);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string seconds = argc > 1 ? argv[1] : "30";
    if (int status = idle_health(seconds); status != 0) return status;
    auto scene = mrv::bench::serve_scene(std::filesystem::canonical("/proc/self/exe"));
    if (!scene) return 1;
    if (int status = while_routing(seconds, *scene); status != 0) return status;
    return while_crowded(seconds, *scene);
}
