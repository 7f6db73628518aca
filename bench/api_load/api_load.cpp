// Answer times of GET /api/health at a steady 200 requests a second on an idle server: the
// server runs in this program, Debian's wrk sends the load.
//   mrv_bench_api_load [seconds]   (30 by default)
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "api/health.hpp"
#include "api/server.hpp"

extern char** environ;

int main(int argc, char** argv) {
    const std::string seconds = argc > 1 ? argv[1] : "30";
    mrv::api::Router router;
    mrv::api::add_health_route(router, [] { return std::optional<std::string>("Natural Earth 1:10m"); });
    auto server = mrv::api::Server::start(std::make_shared<const mrv::api::Router>(std::move(router)), {});
    if (!server) {
        std::fprintf(stderr, "api_load: %s\n", server.error().chain().c_str());
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string((*server)->port()) + "/api/health";
    const std::string script = std::string(MRV_SOURCE_DIR) + "/bench/api_load/paced_health.lua";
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
