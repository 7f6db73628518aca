// A start that fails at a display: the program shows the failure's text, the same as on standard
// error, in a message dialog titled "Marovane cannot start", and ends with status 1 once the
// dialog is closed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desktop/window_program.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

using test_support::TempDir;

const std::filesystem::path kShots = MRV_SHOTS_DIR;

// The program started with its standard error in a file; it is not expected to serve.
class FailingProgram {
public:
    FailingProgram(const Home& home, const std::map<std::string, std::string>& env) : err_{home.root / "stderr.txt"} {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string err_path = err_.string();
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> texts;
        for (const auto& [key, value] : env) texts.push_back(key + "=" + value);
        std::vector<char*> envp;
        for (auto& text : texts) envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string program = MRV_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~FailingProgram() {
        if (pid_ > 0 && !ended()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    FailingProgram(const FailingProgram&) = delete;
    FailingProgram& operator=(const FailingProgram&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }
    [[nodiscard]] std::string err() const { return read_bytes(err_); }
    bool ended() {
        int status = 0;
        if (!status_ && pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return status_.has_value();
    }
    [[nodiscard]] std::optional<int> exit_code() const { return status_; }

private:
    std::filesystem::path err_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::vector<std::string> dialog_windows() {
    std::vector<std::string> ids;
    const std::string out = run("xdotool search --onlyvisible --name '^Marovane cannot start$' 2>/dev/null");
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

TEST(DesktopStart, ABrokenSettingsFileShowsItsTextInADialogThenEndsWithOne) {
    TempDir dir("mrv-desktop-failure");
    const Home home{dir.path()};
    // A port written as text: the file cannot be read as settings.
    write_bytes(home.settings(), "{\n  \"port\": \"8083\"\n}\n");
    FailingProgram program(home, window_environment(home));
    ASSERT_TRUE(program.started());

    std::vector<std::string> dialogs;
    ASSERT_TRUE(eventually([&] { return !(dialogs = dialog_windows()).empty() || program.ended(); })) << program.err();
    ASSERT_EQ(dialogs.size(), 1u) << program.err();
    EXPECT_FALSE(program.ended()) << "it waits for the dialog";
    const std::string expected = "Marovane cannot start: reading " + home.settings().string() +
                                 ": port must be a whole number from 1024 to 65535 (at line 2 column 16)\n";
    // The report is standard error's last line (the log's console lines come before it).
    const std::string err = program.err();
    EXPECT_TRUE(err == expected || err.ends_with("\n" + expected)) << err;
    EXPECT_TRUE(marovane_windows(/*visible_only=*/true).empty()) << "no main window";

    // The dialog as a person sees it (look at it: the text is the line above).
    std::filesystem::create_directories(kShots);
    const auto shot = kShots / "start-failure-dialog.png";
    std::filesystem::remove(shot);
    // The dialog draws its text a moment after it maps.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    run(fmt::format("import -window {} {}", dialogs.front(), shot.string()));
    EXPECT_TRUE(std::filesystem::is_regular_file(shot));
    const std::string size = trimmed(run(fmt::format("identify -format '%w %h' {}", shot.string())));
    EXPECT_FALSE(size.empty());

    // Closing it ends the program with status 1.
    run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers Escape 2>/dev/null", dialogs.front()));
    ASSERT_TRUE(eventually([&] { return program.ended(); })) << "the dialog closed, the program ends";
    EXPECT_EQ(program.exit_code(), 1);
    EXPECT_TRUE(dialog_windows().empty());
}

}  // namespace
}  // namespace mrv::app::test
