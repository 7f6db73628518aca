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
#include <string_view>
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
constexpr const char* kDialogTitle = "^Marovane cannot start$";

// The program started with its standard error in a file; it is not expected to serve.
class FailingProgram {
public:
    FailingProgram(const Home& home, const std::map<std::string, std::string>& env) : err_{home.root / "stderr.txt"} {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        pid_ = spawn_program(MRV_PROGRAM, env, err_, actions);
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

// `text` without GLib's warning lines ("(program:pid): domain-WARNING **: …") and blank lines.
std::string without_glib_warnings(const std::string& text) {
    std::string kept;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        const bool glib = line.starts_with('(') && line.find("-WARNING **:") != std::string_view::npos;
        if (!glib && line != "\n") kept.append(line);
        at = end;
    }
    return kept;
}

TEST(DesktopStart, ABrokenSettingsFileShowsItsTextInADialogThenEndsWithOne) {
    TempDir dir("mrv-desktop-failure");
    const Home home{dir.path()};
    // A port written as text: the file cannot be read as settings.
    write_bytes(home.settings(), "{\n  \"port\": \"8083\"\n}\n");
    FailingProgram program(home, window_environment(home));
    ASSERT_TRUE(program.started());

    std::vector<std::string> dialogs;
    ASSERT_TRUE(eventually([&] { return !(dialogs = windows_named(kDialogTitle, true)).empty() || program.ended(); }))
        << program.err();
    ASSERT_EQ(dialogs.size(), 1u) << program.err();
    EXPECT_FALSE(program.ended()) << "it waits for the dialog";
    const std::string expected = "Marovane cannot start: reading " + home.settings().string() +
                                 ": port must be a whole number from 1024 to 65535 (at line 2 column 16)\n";
    // The report is standard error's last line (the log's console lines come before it), but for
    // GLib's warnings of the desktop around it (the rig's bus has no accessibility service).
    const std::string err = without_glib_warnings(program.err());
    EXPECT_TRUE(err == expected || err.ends_with("\n" + expected)) << err;
    EXPECT_TRUE(marovane_windows(/*visible_only=*/true).empty()) << "no main window";

    // The dialog as a person sees it (look at it: the text is the line above).
    std::filesystem::create_directories(kShots);
    const auto shot = kShots / "start-failure-dialog.png";
    std::filesystem::remove(shot);
    // The dialog draws its text a moment after it maps.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    window_shot(dialogs.front(), shot.string());
    EXPECT_TRUE(std::filesystem::is_regular_file(shot));
    const std::string size = trimmed(run(fmt::format("identify -format '%w %h' {}", shot.string())));
    EXPECT_FALSE(size.empty());

    // Closing it ends the program with status 1.
    run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers Escape 2>/dev/null", dialogs.front()));
    ASSERT_TRUE(eventually([&] { return program.ended(); })) << "the dialog closed, the program ends";
    EXPECT_EQ(program.exit_code(), 1);
    EXPECT_TRUE(windows_named(kDialogTitle, true).empty());
}

// Nobody at the display: the dialog closes by itself after a minute and the program still ends
// with status 1, so a start from a menu on an unattended machine does not stay for ever.
TEST(DesktopStart, ABrokenSettingsDialogLeftAloneClosesAfterAMinute) {
    TempDir dir("mrv-desktop-failure-alone");
    const Home home{dir.path()};
    write_bytes(home.settings(), "{\n  \"port\": \"8083\"\n}\n");
    const auto spawned = std::chrono::steady_clock::now();
    FailingProgram program(home, window_environment(home));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(eventually([&] { return !windows_named(kDialogTitle, true).empty() || program.ended(); }))
        << program.err();
    ASSERT_FALSE(program.ended()) << program.err();
    // Half the limit after the start, the dialog still waits for a person.
    std::this_thread::sleep_until(spawned + std::chrono::seconds(30));
    EXPECT_FALSE(program.ended()) << "closed before its minute";
    EXPECT_EQ(windows_named(kDialogTitle, true).size(), 1u);
    // Twice the limit is room enough for a loaded machine.
    ASSERT_TRUE(eventually([&] { return program.ended(); }, 1200)) << "the dialog left alone never closed";
    EXPECT_EQ(program.exit_code(), 1);
    EXPECT_TRUE(windows_named(kDialogTitle, true).empty());
}

}  // namespace
}  // namespace mrv::app::test
