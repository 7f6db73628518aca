// mrv-headless CONFIG.json: builds the API's state and router as the program does and serves
// them on 127.0.0.1 until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "api/build_router.hpp"
#include "api/build_state.hpp"
#include "feed/fetch_loop.hpp"
#include "headless_config.hpp"
#include "http/server.hpp"

namespace {

using mrv::Error;
using mrv::Result;

// The server until it is stopped.
Result<std::unique_ptr<mrv::http::Server>> start(const mrv::headless::HeadlessConfig& config) {
    const mrv::feed::UtcClock clock =
        config.clock_start ? mrv::feed::UtcClock::starting_at(*config.clock_start) : mrv::feed::UtcClock();
    auto built = mrv::api::build_state(config, clock);
    if (!built) return mrv::fail(std::move(built.error()));
    // As the program does: the race list and land index tasks, and the fetch loop when fetching is on.
    if (auto started = mrv::feed::start_fetch_loop(mrv::api::feed_of(built->state), built->fetch_loop); !started) {
        return mrv::fail(std::move(started.error()));
    }
    auto router = mrv::api::build_router(built->state, config.web_dir);
    if (!router) return mrv::fail(std::move(router.error()));
    return mrv::http::Server::start(std::make_shared<const mrv::http::Router>(std::move(*router)),
                                    {.port = config.port, .threads = 4});
}

int cannot_start(const Error& error) {
    fmt::print(stderr, "mrv-headless cannot start: {}\n", error.chain());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fmt::print(stderr, "usage: mrv-headless CONFIG.json\n");
        return 2;
    }
    // The signals that end the server are taken by sigwait below; blocked before any thread
    // starts, so that no server thread receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    auto config = mrv::headless::read_headless_config(argv[1]);
    if (!config) return cannot_start(config.error());
    auto server = start(*config);
    if (!server) return cannot_start(server.error());

    fmt::print("listening on http://127.0.0.1:{}\n", (*server)->port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop_signals, &signal);
    (*server)->stop();
    // As the program does: the detached background threads (the fetch loop, the race list) are
    // never unwound, so the process ends without running static destructors under them.
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& l) { l->flush(); });
    std::fflush(stdout);
    std::_Exit(0);
}
