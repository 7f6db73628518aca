// mrv-filehost ROOT [--port N] [--script S.json] [--log L.jsonl] [--tls CERT KEY]: serves ROOT
// on 127.0.0.1 (over HTTPS with --tls) until interrupted and prints its address.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "file_host.hpp"

namespace {
// A signal handler may portably write only a volatile sig_atomic_t or a lock-free atomic, so the
// handler just sets this flag and main's loop polls it.
volatile std::sig_atomic_t stop_requested = 0;
void on_signal(int) { stop_requested = 1; }
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: mrv-filehost ROOT [--port N] [--script S.json] [--log L.jsonl] [--tls CERT KEY]\n";
        return 2;
    }
    std::string root = argv[1];
    std::uint16_t port = 0;
    mrv::filehost::Script script;
    std::optional<std::filesystem::path> log;
    std::optional<mrv::filehost::TlsFiles> tls;
    // Options come as flag and value, but --tls takes two values, hence the extra step inside.
    // With "ROOT --tls c.pem k.pem --port 8080", i is 2 at --tls, goes to 3 and then to 5, which
    // is --port.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--tls" && i + 2 < argc) {
            tls = mrv::filehost::TlsFiles{.certificate = value, .key = argv[i + 2]};
            ++i;
        } else if (flag == "--port") {
            port = static_cast<std::uint16_t>(std::stoul(value));
        } else if (flag == "--script") {
            std::ifstream in(value);
            std::stringstream text;
            text << in.rdbuf();
            auto parsed = mrv::filehost::parse_script(text.str());
            if (!parsed) {
                std::cerr << "mrv-filehost: " << parsed.error().chain() << "\n";
                return 2;
            }
            script = std::move(*parsed);
        } else if (flag == "--log") {
            log = value;
        } else {
            std::cerr << "mrv-filehost: unknown option " << flag << "\n";
            return 2;
        }
    }
    // Wrong arguments end with 2, a host that cannot start with 1. The host serves on its own
    // threads and lives until main returns, so the loop below only has to wait.
    auto host = mrv::filehost::FileHost::start(root, std::move(script), port, log, tls);
    if (!host) {
        std::cerr << "mrv-filehost: " << host.error().chain() << "\n";
        return 1;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    // Printed after the handlers are in place, so a parent that reads the address can send SIGTERM
    // at once and still get a normal exit. std::endl flushes, which a parent reading through a
    // pipe needs in order to learn the port.
    std::cout << (*host)->address() << std::endl;
    while (!stop_requested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
