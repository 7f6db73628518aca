#pragma once
// What the window tests share: a desktop program (the window probe or the real program) started on
// the rig's display and a test's home, the desktop's tools that look at its window, and patient
// waiting for what the window reaches by itself.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/home_files.hpp"
#include "app/program_home.hpp"
#include "support/free_ports.hpp"

namespace mrv::app::test {

// The number of times `text` stands in `in` (a log line counted in a program's output).
inline int count_of(std::string_view in, std::string_view text) {
    int n = 0;
    for (auto at = in.find(text); at != std::string::npos; at = in.find(text, at + text.size())) ++n;
    return n;
}

// Output of a command of the desktop's tools (xdotool, xprop, ImageMagick, chromium).
inline std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (auto n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
    return out;
}

// A screenshot of one window into a PNG file. ImageMagick's import waits for ever on a window
// that closed between two tries, so each shot is bounded.
inline void window_shot(const std::string& window, const std::string& path) {
    run(fmt::format("timeout 20 import -window {} {}", window, path));
}

inline std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Waits for a condition that the window reaches by itself (a page load, a window manager's
// change), giving up after many tries (fewer for a check that takes a screenshot, itself slow);
// how long it took is never checked.
template <class F>
bool eventually(F check, int tries = 600) {
    for (int i = 0; i < tries; ++i) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The ids of the windows whose name matches `pattern` (xdotool ignores the case), or of those on
// view only.
inline std::vector<std::string> windows_named(const std::string& pattern, bool visible_only = false) {
    std::vector<std::string> ids;
    std::string out =
        run(fmt::format("xdotool search {}--name '{}' 2>/dev/null", visible_only ? "--onlyvisible " : "", pattern));
    std::size_t at = 0;
    while (at < out.size()) {
        const auto end = out.find('\n', at);
        std::string id = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!id.empty()) ids.push_back(id);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return ids;
}

// The ids of the windows named "Marovane", or of those on view only.
inline std::vector<std::string> marovane_windows(bool visible_only = false) {
    return windows_named("^Marovane$", visible_only);
}

// The pids of the running processes under `root` (at any depth) whose name is `name`, as the
// kernel shortens it (15 characters).
inline std::vector<pid_t> descendants_named(pid_t root, const std::string& name) {
    std::map<pid_t, std::vector<std::pair<pid_t, std::string>>> children;
    std::istringstream table(run("ps -eo pid=,ppid=,stat=,comm="));
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        pid_t pid = 0;
        pid_t parent = 0;
        std::string stat;
        std::string comm;
        // A process that has ended but is not yet reaped is no longer there.
        if (fields >> pid >> parent >> stat >> std::ws && std::getline(fields, comm) && !stat.starts_with('Z')) {
            children[parent].emplace_back(pid, comm);
        }
    }
    std::vector<pid_t> found;
    std::vector<pid_t> open{root};
    while (!open.empty()) {
        const pid_t at = open.back();
        open.pop_back();
        for (const auto& [child, comm] : children[at]) {
            if (comm == name.substr(0, 15)) found.push_back(child);
            open.push_back(child);
        }
    }
    return found;
}

// Starts `program` with only the environment given and its standard error written to `err_path`,
// after the redirections `actions` already holds; the child's pid, or -1.
inline pid_t spawn_program(const std::string& program, const std::map<std::string, std::string>& env,
                           const std::filesystem::path& err_path, posix_spawn_file_actions_t& actions) {
    const std::string err = err_path.string();
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> texts;
    texts.reserve(env.size());
    for (const auto& [key, value] : env) texts.push_back(fmt::format("{}={}", key, value));
    std::vector<char*> envp;
    envp.reserve(texts.size() + 1);
    for (auto& text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    return pid;
}

// The environment of a start on the rig: the home's folders and closed proxies, the display, the
// session bus, the renderer the rig chose and the sanitizers' options, and any extra variables.
inline std::map<std::string, std::string> window_environment(const Home& home,
                                                             const std::map<std::string, std::string>& extra = {}) {
    auto env = program_environment(home, extra);
    for (const char* name : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "LIBGL_ALWAYS_SOFTWARE", "PATH",
                             "XDG_RUNTIME_DIR", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.try_emplace(name, value);
    }
    return env;
}

// The fixture's data folder written under `dir` by `fixture_tool` with its `options`, and the
// settings of a player who has been welcomed, naming it, on a free port, the outside addresses
// closed.
inline ::testing::AssertionResult returning_player(const std::string& fixture_tool, const std::filesystem::path& dir,
                                                   const Home& home, bool fetch, const std::string& options = "") {
    const auto fixture = dir / "fixture";
    const std::string written =
        run(fmt::format("{} {} {} 2>&1 && echo fixture-written", fixture_tool, fixture.string(), options));
    if (written.find("fixture-written") == std::string::npos) return ::testing::AssertionFailure() << written;
    write_bytes(home.settings(),
                fmt::format(R"({{"port": {}, "fetch": {}, "dataDir": "{}", "filesUrl": "http://127.0.0.1:9/", )"
                            R"("updateUrl": "http://127.0.0.1:9/latest.json", "welcomed": true}})",
                            test_support::free_ports(), fetch, (fixture / "data").string()));
    return ::testing::AssertionSuccess();
}

// A desktop program run as a child process, its standard error written to `stderr.txt` in the
// home's folder (read whenever asked, so the program never waits on a full pipe). With `talk`, its
// standard input and output are pipes for a line protocol. Ready once it says where the API is.
class WindowProgram {
public:
    WindowProgram(const std::string& program, const Home& home, const std::map<std::string, std::string>& env,
                  bool talk = false)
        : err_path_{home.root / "stderr.txt"} {
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        if (talk && (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (talk) {
            posix_spawn_file_actions_adddup2(&actions, in[0], 0);
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        }
        pid_ = spawn_program(program, env, err_path_, actions);
        posix_spawn_file_actions_destroy(&actions);
        if (talk) {
            ::close(in[0]);
            ::close(out[1]);
            in_ = in[1];
            out_ = out[0];
        }
        EXPECT_GT(pid_, 0) << "cannot run " << program;
        if (pid_ <= 0) return;
        const std::string marker = "the API on http://127.0.0.1:";
        serving_ = eventually([&] { return err().find(marker) != std::string::npos || ended(); }) && !ended();
        EXPECT_TRUE(serving_) << err();
        // Another program may hold the wanted port: the API then serves on a later one.
        if (const auto text = err(); serving_) {
            port_ = static_cast<std::uint16_t>(std::stoi(text.substr(text.find(marker) + marker.size())));
        }
    }
    ~WindowProgram() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGTERM);
            wait();
        }
        if (in_ >= 0) ::close(in_);
        if (out_ >= 0) ::close(out_);
    }
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    [[nodiscard]] bool serving() const { return serving_; }
    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] std::string err() const { return read_bytes(err_path_); }

    // One line to its standard input, one line of answer (with `talk`).
    std::string command(const std::string& line) {
        const std::string text = line + "\n";
        if (::write(in_, text.data(), text.size()) < 0) return "error write";
        std::string answer;
        char c = 0;
        while (::read(out_, &c, 1) == 1 && c != '\n') answer += c;
        return answer;
    }

    // Ends it with SIGTERM; gives its exit code.
    std::optional<int> stop() {
        if (pid_ > 0 && !ended()) ::kill(pid_, SIGTERM);
        wait();
        return status_;
    }

    bool ended() {
        if (status_) return true;
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        return false;
    }
    [[nodiscard]] std::optional<int> exit_code() const { return status_; }

private:
    void wait() {
        int status = 0;
        if (pid_ > 0 && !status_ && ::waitpid(pid_, &status, 0) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }

    std::filesystem::path err_path_;
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool serving_ = false;
    std::uint16_t port_ = 0;
    std::optional<int> status_;
};

}  // namespace mrv::app::test
