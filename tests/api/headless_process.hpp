#pragma once
// mrv-headless run as its own process: its output (both streams) read until it says where it
// listens or ends.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

namespace mrv::api::test {

class HeadlessProcess {
public:
    explicit HeadlessProcess(const std::string& config) {
        int fds[2];
        if (::pipe(fds) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string program = MRV_TOOLS_DIR "/headless/mrv-headless";
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(config.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            ADD_FAILURE() << "cannot run " << program;
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        read_until_listening(fds[0]);
    }
    ~HeadlessProcess() {
        if (running()) stop();
        if (reader_.joinable()) reader_.join();
        if (out_fd_ >= 0) ::close(out_fd_);
    }
    HeadlessProcess(const HeadlessProcess&) = delete;
    HeadlessProcess& operator=(const HeadlessProcess&) = delete;

    // Everything written so far (before keep_reading; output_now after it).
    [[nodiscard]] const std::string& output() const { return output_; }

    // Goes on reading the output in the background, so that a server that logs much never waits
    // on a full pipe.
    void keep_reading() {
        reader_ = std::thread([this] {
            char buffer[4096];
            for (;;) {
                const auto n = ::read(out_fd_, buffer, sizeof buffer);
                if (n <= 0) return;
                std::lock_guard held(output_mutex_);
                output_.append(buffer, static_cast<std::size_t>(n));
            }
        });
    }
    [[nodiscard]] std::string output_now() const {
        std::lock_guard held(output_mutex_);
        return output_;
    }
    // Whether the text appears in the output within `limit` (after keep_reading).
    bool wait_for_output(std::string_view text, std::chrono::seconds limit) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (output_now().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return output_now().find(text) != std::string::npos;
    }
    // The port it listens on, once it says so.
    [[nodiscard]] std::optional<std::uint16_t> port() const { return port_; }
    [[nodiscard]] bool running() const { return pid_ > 0 && !status_; }
    // The exit code once it has ended by itself (-1 when ended by a signal).
    [[nodiscard]] std::optional<int> exit_code() const { return status_; }

    // Ends the server at once, as a crash or a power cut would: no handler runs.
    void kill_now() {
        ::kill(pid_, SIGKILL);
        wait();
    }

    // Ends a running server as scripts/headless does; gives its exit code.
    int stop() {
        ::kill(pid_, SIGTERM);
        wait();
        return status_.value_or(-1);
    }

private:
    void read_until_listening(int fd) {
        out_fd_ = fd;
        const std::string marker = "listening on http://127.0.0.1:";
        char buffer[4096];
        for (;;) {
            const auto n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            output_.append(buffer, static_cast<std::size_t>(n));
            const auto at = output_.find(marker);
            if (at != std::string::npos && output_.find('\n', at) != std::string::npos) {
                port_ = static_cast<std::uint16_t>(std::stoi(output_.substr(at + marker.size())));
                return;
            }
        }
        wait();
    }

    void wait() {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::string output_;
    mutable std::mutex output_mutex_;
    std::thread reader_;
    std::optional<std::uint16_t> port_;
    std::optional<int> status_;
};

}  // namespace mrv::api::test
