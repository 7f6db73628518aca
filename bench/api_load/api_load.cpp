// Answer times at a steady 200 requests a second, the server in this program, Debian's wrk
// sending the load:
//   1. GET /api/health on an idle server (api_health_p50_ms, api_health_p99_ms);
//   2. the page's light reads in turn (GET /api/health, /api/runs, /api/wind) on the 1° fixture,
//      while a client posts a 500-point weather series every 250 ms (api_poll_p50_ms, api_poll_p99_ms).
//   mrv_bench_api_load [seconds]   (30 by default, each phase)
#include <curl/curl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "api/build_router.hpp"
#include "api/build_state.hpp"
#include "api/health.hpp"
#include "api/server.hpp"
#include "base/allocator.hpp"
#include "fixture_writer.hpp"

extern char** environ;

namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

int run_wrk(const std::string& seconds, const std::string& script, const std::string& url) {
    std::vector<std::string> args{"wrk", "-t2", "-c4", "-d" + seconds + "s", "--latency", "-s", script, url};
    std::vector<char*> argv_wrk;
    for (auto& a : args) argv_wrk.push_back(a.data());
    argv_wrk.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "wrk", nullptr, nullptr, argv_wrk.data(), environ) != 0) {
        std::fprintf(stderr, "api_load: cannot run wrk (scripts/setup installs it)\n");
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int idle_health(const std::string& seconds) {
    mrv::api::Router router;
    mrv::api::add_health_route(router, [] { return std::optional<std::string>("Natural Earth 1:10m"); });
    auto server = mrv::api::Server::start(std::make_shared<const mrv::api::Router>(std::move(router)), {});
    if (!server) {
        std::fprintf(stderr, "api_load: %s\n", server.error().chain().c_str());
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string((*server)->port()) + "/api/health";
    return run_wrk(seconds, std::string(MRV_SOURCE_DIR) + "/bench/api_load/paced_health.lua", url);
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// 500 points over the first five days of the 06Z run, posted every 250 ms (at once when the last
// answer took longer), as a page following the pointer would ask.
void post_series_until(const std::string& url, const std::atomic<bool>& stop, std::atomic<int>& posted) {
    std::string body = R"({"points":[)";
    const sys_seconds first = sys_days(year(2026) / 9 / 10) + hours(6);
    for (int i = 0; i < 500; ++i) {
        const sys_seconds t = first + minutes(30) + hours(i * 119 / 499);
        body += fmt::format("{}{{\"time\":\"{:%Y-%m-%dT%H:%M:%SZ}\",\"lat\":45,\"lon\":-30}}", i ? "," : "", t);
    }
    body += "]}";
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    auto next = steady_clock::now();
    while (!stop) {
        std::this_thread::sleep_until(next);
        next += milliseconds(250);
        long status = 0;
        if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) {
            std::fprintf(stderr, "api_load: a weather series was answered %ld\n", status);
            break;
        }
        ++posted;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

int busy_mix(const std::string& seconds) {
    std::string pattern = (fs::temp_directory_path() / "mrv-bench-api-load-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path root = pattern;
    const mrv::Instant now = sys_days(year(2026) / 9 / 10) + hours(13);
    if (auto w = mrv::fixture::write_runs(root / "data", now); !w) {
        std::fprintf(stderr, "api_load: %s\n", w.error().chain().c_str());
        return 1;
    }
    mrv::api::ApiConfig config;
    config.data_dir = root / "data";
    config.rules_dir = MRV_SOURCE_DIR "/rules";
    config.land = "none";
    config.gfs_leads = "0-120/1,123-384/3";
    auto built = mrv::api::build_state(config, mrv::api::UtcClock::starting_at(now));
    if (!built) {
        std::fprintf(stderr, "api_load: %s\n", built.error().chain().c_str());
        return 1;
    }
    auto router = mrv::api::build_router(built->state, std::nullopt);
    if (!router) return 1;
    auto server = mrv::api::Server::start(std::make_shared<const mrv::api::Router>(std::move(*router)), {});
    if (!server) return 1;
    const std::string base = "http://127.0.0.1:" + std::to_string((*server)->port());

    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::atomic<bool> stop = false;
    std::atomic<int> posted = 0;
    std::vector<std::jthread> series;
    series.emplace_back([&] { post_series_until(base + "/api/weather", stop, posted); });
    const int status = run_wrk(seconds, std::string(MRV_SOURCE_DIR) + "/bench/api_load/paced_mix.lua", base + "/");
    stop = true;
    series.clear();
    std::printf("weather series answered meanwhile: %d\n", posted.load());
    std::error_code ec;
    fs::remove_all(root, ec);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    mrv::tune_allocator();  // as the program's start-up does
    const std::string seconds = argc > 1 ? argv[1] : "30";
    if (const int status = idle_health(seconds); status != 0) return status;
    return busy_mix(seconds);
}
