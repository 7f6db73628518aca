// Answer times at a steady 200 requests a second, sent by Debian's wrk to a server running in
// this program: first GET /api/health on an idle server; then, while two transatlantic routes
// of the route benchmark's scene run at once (one followed every 250 ms by a poller asking its
// progress as the page does), GET /api/health and GET /api/routing/{name}, 100 a second each,
// and the time the two routes take to answer; last, GET /api/runs while 80 of these routes are
// posted at once (four search, sixteen wait in line, the rest are refused).
//   mrv_bench_api_load [seconds] [--pool=caller|arena|nice1|nice3|lowered|core|lowered+core]
//                      [--routing-only]
// seconds: 30 by default, for each of the three loads. --pool: the shape of the search's threads
// (search_pool.hpp), to compare them on one build: each search in its caller's own arena, the
// shared arena as the program runs it, with its workers at niceness 1, 3 or 10, with one
// processor left free, or both; the program's own shape when not given. --routing-only: the load
// beside the two routes alone.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/health.hpp"
#include "api/routes/route_queue.hpp"
#include "bench/route_api/api_scene.hpp"
#include "search/search_pool.hpp"
#include "support/http_client.hpp"
#include "support/served_router.hpp"

extern char** environ;

namespace {

using namespace std::chrono;

// The one wrk script of the three loads; the environment names its figures.
std::string paced_script() { return std::string(MRV_SOURCE_DIR) + "/bench/api_load/paced.lua"; }

// Starts wrk paced by the script: `connections` connections on as many threads (each about 50
// requests a second); its process id, or 0 when it could not start.
pid_t start_wrk(const std::string& seconds, const std::string& url, int connections,
                std::vector<std::string> env_extra = {}) {
    const std::string script = paced_script();
    std::vector<std::string> args{"wrk",
                                  "-t" + std::to_string(connections),
                                  "-c" + std::to_string(connections),
                                  "-d" + seconds + "s",
                                  "--latency",
                                  "-s",
                                  script,
                                  url};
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
        return 0;
    }
    return pid;
}

// Waits for wrk to end; its exit status.
int finish_wrk(pid_t pid) {
    if (pid == 0) return 1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Runs wrk to the end over four connections (about 200 requests a second); its exit status.
int run_wrk(const std::string& seconds, const std::string& url, std::vector<std::string> env_extra = {}) {
    return finish_wrk(start_wrk(seconds, url, 4, std::move(env_extra)));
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
    return run_wrk(seconds, url, {"MRV_FIGURE=api_health"});
}

int while_routing(const std::string& seconds, const mrv::bench::ApiScene& scene) {
    const std::uint16_t port = scene.server.port();
    // Each route's time from its post to its answer (0 when it failed).
    std::vector<double> route_seconds(2, 0.0);
    std::vector<std::jthread> routes;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string name = "bench" + std::to_string(i + 1);
        routes.emplace_back([&, i, body = mrv::bench::scene_route_body(scene, name)] {
            const auto t0 = steady_clock::now();
            if (!mrv::bench::post_route(port, body).empty()) {
                route_seconds[i] = duration<double>(steady_clock::now() - t0).count();
            }
        });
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
    // The progress and the health, each on two connections of its own: 100 requests a second each.
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    const pid_t poll = start_wrk(seconds, url, 2, {"MRV_FIGURE=api_poll", "MRV_LIVE=bench1"});
    const pid_t health = start_wrk(seconds, url + "/api/health", 2, {"MRV_FIGURE=api_health_routing"});
    const int poll_status = finish_wrk(poll);
    const int health_status = finish_wrk(health);
    const bool both_ran = searching(port, "bench1") && searching(port, "bench2");
    polling = false;
    std::printf("the poller asked %llu times; both routes %s\n", static_cast<unsigned long long>(polls.load()),
                both_ran ? "ran throughout" : "had ended before the load did: run it for fewer seconds");
    // The routes sail on to their answers: their time tells what the server's share cost them.
    routes.clear();
    std::printf("the routes answered in %.2f s and %.2f s\n", route_seconds[0], route_seconds[1]);
    if (route_seconds[0] > 0 && route_seconds[1] > 0) {
        std::printf("figure: api_route_pair_s %.2f s\n", std::max(route_seconds[0], route_seconds[1]));
    }
    return poll_status != 0 ? poll_status : health_status;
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
    const int status =
        run_wrk(seconds, "http://127.0.0.1:" + std::to_string(port) + "/api/runs", {"MRV_FIGURE=api_runs"});
    std::printf("still waiting at the end: %zu\n", mrv::api::route_queue().waiting());
    for (int i = 0; i < kRoutes; ++i) ask(port, "/api/routing/crowd" + std::to_string(i) + "/stop", true);
    routes.clear();
    std::map<long, int> by_status;
    for (long s : statuses) ++by_status[s];
    for (const auto& [s, n] : by_status) std::printf("  %d answered %ld\n", n, s);
    return status;
}

// The shape named by --pool=NAME; none for a name it does not know.
std::optional<mrv::search::SearchPoolShape> pool_shape(std::string_view name) {
    using mrv::search::SearchPoolShape;
    if (name == "caller") return SearchPoolShape{.arena = false, .worker_niceness = 0, .leave_a_processor = false};
    if (name == "arena") return SearchPoolShape{.arena = true, .worker_niceness = 0, .leave_a_processor = false};
    // Gently lowered: a worker yields to the server's threads, and to other programs only a little.
    if (name == "nice1") return SearchPoolShape{.arena = true, .worker_niceness = 1, .leave_a_processor = false};
    if (name == "nice3") return SearchPoolShape{.arena = true, .worker_niceness = 3, .leave_a_processor = false};
    if (name == "lowered") return SearchPoolShape{.arena = true, .worker_niceness = 10, .leave_a_processor = false};
    if (name == "core") return SearchPoolShape{.arena = true, .worker_niceness = 0, .leave_a_processor = true};
    if (name == "lowered+core") return SearchPoolShape{.arena = true, .worker_niceness = 10, .leave_a_processor = true};
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    std::string seconds = "30";
    bool routing_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--pool=")) {
            const auto shape = pool_shape(arg.substr(7));
            if (!shape) {
                std::fprintf(stderr,
                             "api_load: --pool is caller, arena, nice1, nice3, lowered, core or lowered+core\n");
                return 2;
            }
            mrv::search::shape_search_pool(*shape);
            std::printf("search pool: %s\n", argv[i] + 7);
        } else if (arg == "--routing-only") {
            routing_only = true;
        } else {
            seconds = std::string(arg);
        }
    }
    if (!routing_only) {
        if (int status = idle_health(seconds); status != 0) return status;
    }
    auto scene = mrv::bench::serve_scene(std::filesystem::canonical("/proc/self/exe"));
    if (!scene) return 1;
    if (int status = while_routing(seconds, *scene); status != 0 || routing_only) return status;
    return while_crowded(seconds, *scene);
}
