#pragma once
// The program run as a child process on a temporary home: HOME and the XDG folders inside one
// test folder, every proxy pointed at a closed loopback port (so the defaults' outside addresses
// fail at once) and no display. Its standard error is read until it says where the API is, or
// it ends.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_home.hpp"

namespace mrv::app::test {

class ProgramProcess {
public:
    explicit ProgramProcess(const std::map<std::string, std::string>& env) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        std::vector<std::string> texts;
        for (const auto& [key, value] : env) texts.push_back(key + "=" + value);
        std::vector<char*> envp;
        for (auto& text : texts) envp.push_back(text.data());
        envp.push_back(nullptr);
        const std::string program = MRV_PROGRAM;
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
            ADD_FAILURE() << "cannot run " << program;
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        err_fd_ = fds[0];
        read_until_serving();
    }
    ~ProgramProcess() {
        if (running()) stop();
        if (err_fd_ >= 0) ::close(err_fd_);
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Standard error so far (all of it once the program has ended).
    [[nodiscard]] const std::string& err() const { return err_; }
    [[nodiscard]] std::optional<std::uint16_t> port() const { return port_; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] bool running() const { return pid_ > 0 && !status_; }
    // The exit code once it has ended (-1 when a signal ended it).
    [[nodiscard]] std::optional<int> exit_code() const { return status_; }

    // Ends it with a signal; gives its exit code, and reads the rest of its standard error.
    int stop(int signal = SIGTERM) {
        ::kill(pid_, signal);
        read_to_end();
        wait();
        return status_.value_or(-1);
    }

private:
    void read_until_serving() {
        const std::string marker = "the API on http://127.0.0.1:";
        char buffer[4096];
        for (;;) {
            const auto n = ::read(err_fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            err_.append(buffer, static_cast<std::size_t>(n));
            const auto at = err_.find(marker);
            if (at != std::string::npos && err_.find('\n', at) != std::string::npos) {
                port_ = static_cast<std::uint16_t>(std::stoi(err_.substr(at + marker.size())));
                return;
            }
        }
        wait();
    }

    void read_to_end() {
        char buffer[4096];
        for (;;) {
            const auto n = ::read(err_fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            err_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    void wait() {
        int status = 0;
        if (pid_ <= 0 || status_ || ::waitpid(pid_, &status, 0) != pid_) return;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid_ = -1;
    int err_fd_ = -1;
    std::string err_;
    std::optional<std::uint16_t> port_;
    std::optional<int> status_;
};

}  // namespace mrv::app::test
