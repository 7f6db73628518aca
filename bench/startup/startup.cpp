// mrv_bench_startup [REPETITIONS]: the program's start, from exec to the first answer of
// /api/health, on a new empty home each time (figure start_ms); then the install hash over the
// packaged page and rules (figure install_hash_ms).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/packaged_tree.hpp"
#include "app/tree_hash.hpp"
#include "bench/figures.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each start writes this port into its settings.json and then polls it, so the starts have to run
// one after another.
constexpr std::uint16_t kPort = 24'571;

// Whether GET /api/health answers 200 on the port now.
bool health_answers(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = false;
    // While the program is not listening yet the connect is refused; that is the ordinary early
    // case, giving false so that one_start tries again.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            fmt::format("GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nConnection: close\r\n\r\n", port);
        // MSG_NOSIGNAL turns a connection closed by the peer into a failed send; otherwise SIGPIPE
        // would end the benchmark.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[64] = {};
            // One read is enough, as only the 12 characters of "HTTP/1.1 200" are compared; a
            // shorter first piece counts as no answer.
            const ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, 0);
            ok = n > 0 && std::string_view(buffer, static_cast<std::size_t>(n)).starts_with("HTTP/1.1 200");
        }
    }
    ::close(fd);
    return ok;
}

// Milliseconds from exec to the first answer, on a new home; negative when it never answered.
double one_start(const fs::path& root) {
    // An HTTP client that honours the proxy variables is sent to loopback port 9 instead of the
    // network, while no_proxy leaves loopback addresses direct.
    const std::string closed = "http://127.0.0.1:9";
    fs::create_directories(root / "config" / "com.marovane.marovane");
    // The unnamed stream is closed at the end of this statement, so the settings are on file
    // before the spawn. The doubled braces print as single ones: {"port": 24571}.
    std::ofstream(root / "config" / "com.marovane.marovane" / "settings.json")
        << fmt::format("{{\"port\": {}}}", kPort);
    // This is the child's whole environment: nothing is inherited, so the caller's own HOME and
    // XDG directories do not reach it.
    std::vector<std::string> env{"HOME=" + (root / "home").string(),
                                 "XDG_CONFIG_HOME=" + (root / "config").string(),
                                 "XDG_DATA_HOME=" + (root / "share").string(),
                                 "http_proxy=" + closed,
                                 "https_proxy=" + closed,
                                 "all_proxy=" + closed,
                                 "no_proxy=127.0.0.1,localhost",
                                 "SPDLOG_LEVEL=off"};
    std::vector<char*> envp;
    // The pointers lead into the strings of env, which must stay unchanged until posix_spawn has
    // returned.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = MRV_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    // Taken before the spawn, so creating the process counts towards the figure.
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (health_answers(kPort)) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        int status = 0;
        // A child that has already exited is reaped here, so this path returns without the kill
        // and wait below.
        if (::waitpid(pid, &status, WNOHANG) == pid) return -1;
        // The pause bounds the resolution: an answer may be noticed about half a millisecond late.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ::kill(pid, SIGTERM);
    // Waiting for the exit lets main remove the home, and the next start take the port, with no
    // process still using them.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<double> starts;
    for (int i = 0; i < repetitions; ++i) {
        char pattern[] = "/tmp/mrv-bench-start-XXXXXX";
        // mkdtemp writes the directory's name over the X's, which is why pattern is made anew on
        // each pass.
        if (!::mkdtemp(pattern)) return 1;
        const double ms = one_start(pattern);
        // Removed before the result is looked at, so a failed start leaves no directory behind
        // either.
        fs::remove_all(pattern);
        if (ms < 0) {
            std::fprintf(stderr, "the program did not answer on port %u\n", kPort);
            return 1;
        }
        starts.push_back(ms);
    }
    std::vector<double> hashes;
    const mrv::app::TreeEntry& page = mrv::app::packaged_page();
    const mrv::app::TreeEntry& rules = mrv::app::packaged_rules();
    std::uint64_t sink = 0;
    // At least 20 passes, so the default of 10 starts still gives 20 hash times. Folding the
    // results into sink, printed below, keeps the calls from being optimised away.
    for (int i = 0; i < std::max(repetitions, 20); ++i) {
        const auto start = Clock::now();
        sink ^= mrv::app::install_hash(page, rules);
        hashes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("install hash %016llx\n", static_cast<unsigned long long>(sink));
    mrv::bench::print_figure("start_ms", mrv::bench::Spread::of(starts), "ms", 1);
    mrv::bench::print_figure("install_hash_ms", mrv::bench::Spread::of(hashes), "ms", 3);
    return 0;
}
