// The native actions of the real program on a virtual display: the log on the clipboard with its
// dialog, the save dialog answered from the keyboard, and the alarm's notification and urgency.
#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desktop/window_program.hpp"
#include "support/free_ports.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

using nlohmann::json;
using test_support::Answer;
using test_support::Call;
using test_support::fetch;
using test_support::TempDir;

const std::filesystem::path kShots = MRV_SHOTS_DIR;

std::string numbered_lines(const std::string& tag, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += fmt::format("{} line {}\n", tag, i);
    return text;
}

// The first window on view of that exact name, or none.
std::string visible_window(const std::string& name) {
    // The anchors make the match exact. The name goes unescaped into a quoted shell pattern, so it
    // must hold no quote or regular expression character that is meant literally.
    return trimmed(run(fmt::format("xdotool search --onlyvisible --name '^{}$' 2>/dev/null | head -1", name)));
}

// The same, once there is one.
std::string window_named(const std::string& name) {
    std::string id;
    // Each try stores what it found, so when the wait runs out the id is empty, which the callers
    // assert on.
    eventually([&] { return !(id = visible_window(name)).empty(); });
    return id;
}

// Presses a key on a dialog until it leaves the screen (a minute at most): on a loaded machine a
// dialog can be on view before it takes keys, and a key sent then is lost.
bool closed_by_key(const std::string& name, const std::string& id, const std::string& key) {
    for (int i = 0; i < 30; ++i) {
        run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers {} 2>/dev/null", id, key));
        // The id is compared, not just the name, so another window of the same name does not count
        // as this one still being open.
        if (eventually([&] { return visible_window(name) != id; }, 20)) return true;
    }
    return false;
}

// A running program with its own home folder. The member order matters: home is built from dir,
// and the program is destroyed before both of them.
struct Desktop {
    TempDir dir{"mrv-desktop-actions"};
    Home home{dir.path()};
    std::unique_ptr<WindowProgram> program;

    explicit Desktop(const std::map<std::string, std::string>& extra = {}) {
        // The settings, the folders and the logs are in place before the program starts. Fetching
        // is off and both addresses are on loopback, so the test needs no network, and "welcomed"
        // keeps the welcome card away. The doubled braces are fmt's escape for single ones.
        write_bytes(home.settings(), fmt::format(R"({{"port": {}, "fetch": false, "filesUrl": "http://127.0.0.1:9/", )"
                                                 R"("updateUrl": "http://127.0.0.1:9/latest.json", "welcomed": true}})",
                                                 test_support::free_ports()));
        // The user's Downloads folder, as the desktop's folder settings name it.
        write_bytes(home.config_home() / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
        std::filesystem::create_directories(home.home() / "Downloads");
        // Two days of log after any the program writes today, so that they are the newest.
        write_bytes(home.log_dir() / "marovane.2999-01-01.log", numbered_lines("older", 2000));
        // Together the two files hold 4000 lines, more than the 3000 that are copied, so the copy
        // has to reach back from the newer file into the older one.
        write_bytes(home.log_dir() / "marovane.2999-01-02.log", numbered_lines("newer", 2000));
        program = std::make_unique<WindowProgram>(MRV_PROGRAM, home, window_environment(home, extra));
        // Expectations, because a gtest ASSERT returns from its function and cannot be used in a
        // constructor. A failure here is recorded and the test body goes on.
        EXPECT_TRUE(program->serving());
        EXPECT_TRUE(eventually([] { return !marovane_windows(true).empty(); }));
    }

    // Blocks until the program answers. The headers are taken by value, as the Host line with the
    // program's port is added to them.
    [[nodiscard]] Answer post(const std::string& path, const std::string& body = "",
                              std::vector<std::string> headers = {}) const {
        headers.push_back(fmt::format("Host: 127.0.0.1:{}", program->port()));
        return fetch(program->port(), Call{.method = "POST", .path = path, .headers = headers, .body = body});
    }
};

TEST(DesktopActions, CopiesTheLogToTheClipboardAndSaysSo) {
    Desktop desktop;
    // This answer comes while the dialog is still open, so unlike a save it can be awaited on the
    // test's own thread.
    ASSERT_EQ(desktop.post("/api/app/menu/copy-log").status, 204);
    const std::string dialog = window_named("Copy the log");
    ASSERT_FALSE(dialog.empty()) << desktop.program->err();
    std::filesystem::create_directories(kShots);
    const std::string shot = (kShots / "dialog-copy-the-log.png").string();
    window_shot(dialog, shot);
    EXPECT_TRUE(std::filesystem::exists(shot));

    // The version is asked of the running program, so the expected heading need not change with
    // each release.
    const std::string version = json::parse(
        fetch(desktop.program->port(), Call{.path = "/api/app",
                                            .headers = {fmt::format("Host: 127.0.0.1:{}", desktop.program->port())},
                                            .body = std::nullopt})
            .body)["version"];
    // Read while the program is still running, since an X selection is served by the program that
    // owns it. The text is not trimmed: its last newline is part of the comparison.
    const std::string clipboard = run("xclip -o -selection clipboard");
    std::string expected = fmt::format("Marovane {} on linux x86_64, the log's last 3000 lines\n", version);
    // Of the 3000 lines, the newer file gives all its 2000, which leaves the last 1000 of the
    // older one: 1001 to 2000.
    for (int i = 1001; i <= 2000; ++i) expected += fmt::format("older line {}\n", i);
    expected += numbered_lines("newer", 2000);
    EXPECT_EQ(clipboard, expected);
    EXPECT_TRUE(closed_by_key("Copy the log", dialog, "Return"));
}

TEST(DesktopActions, SavesWhereTheDialogSaysAndNothingWhenItIsCancelled) {
    Desktop desktop;
    const std::string content = "<gpx version=\"1.1\"></gpx>\n";
    // The save is answered only once the dialog is, so it is sent from a second thread while this
    // one works the dialog.
    auto saving =
        std::async(std::launch::async, [&] { return desktop.post("/api/app/save?name=%20route.gpx%20", content); });
    const std::string dialog = window_named("Save");
    ASSERT_FALSE(dialog.empty()) << desktop.program->err();
    // The dialog is drawn a moment after it is mapped.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::filesystem::create_directories(kShots);
    window_shot(dialog, (kShots / "dialog-save.png").string());
    if (!closed_by_key("Save", dialog, "Return")) {
        // Leaving the test destroys the future first, as it was declared after the desktop, and a
        // future from std::async waits for its thread. With the program still waiting on its
        // dialog, that would hang.
        desktop.program.reset();  // ends the answer the save waits for
        FAIL() << "the save dialog stayed";
    }
    const Answer saved = saving.get();
    // The name in the query decodes to route.gpx with a space on either side, and the file must be
    // saved without them.
    const std::filesystem::path target = desktop.home.home() / "Downloads" / "route.gpx";
    EXPECT_EQ(saved.status, 200) << saved.body;
    // Parsing without exceptions turns a malformed body into a discarded value, which equals
    // nothing, so the test fails here instead of throwing.
    EXPECT_EQ(json::parse(saved.body, nullptr, false), json({{"saved", target.string()}}));
    EXPECT_EQ(read_bytes(target), content);
    // Polled, because the log line may be read later than the answer. The byte count is that of
    // the posted content, 26 with its newline.
    EXPECT_TRUE(eventually([&] {
        return desktop.program->err().find(fmt::format("saved path={} bytes={}", target.string(), content.size())) !=
               std::string::npos;
    })) << desktop.program->err();

    auto cancelled =
        std::async(std::launch::async, [&] { return desktop.post("/api/app/save?name=other.gpx", content); });
    const std::string second = window_named("Save");
    ASSERT_FALSE(second.empty());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Escape stands for the user's cancel. The program is ended on failure for the same reason as
    // with the first dialog.
    if (!closed_by_key("Save", second, "Escape")) {
        desktop.program.reset();
        FAIL() << "the second save dialog stayed";
    }
    const Answer nothing = cancelled.get();
    EXPECT_EQ(nothing.status, 200);
    // A cancelled save is no error: the status is still 200, and a null path tells it from a
    // finished one.
    EXPECT_EQ(json::parse(nothing.body, nullptr, false), json({{"saved", nullptr}}));
    EXPECT_FALSE(std::filesystem::exists(desktop.home.home() / "Downloads" / "other.gpx"));
}

TEST(DesktopActions, TheAlarmNotifiesAndAsksForAttentionUntilSilenced) {
    TempDir service_dir("mrv-notifications");
    const std::string record = (service_dir.path() / "notified.txt").string();
    const std::string pid = trimmed(
        run(fmt::format("'{}/fake_notifications.py' '{}' >/dev/null 2>&1 & echo $!", MRV_DESKTOP_TESTS, record)));
    // The service must own its name on the session bus before an alarm is raised, or the
    // notification would have nowhere to go.
    ASSERT_TRUE(eventually([] {
        return run("dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
                   "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications")
                   .find("boolean true") != std::string::npos;
    }));
    Desktop desktop;
    // Taken before the dialog is opened, so that the window watched for urgency is not the dialog.
    const std::vector<std::string> windows = marovane_windows(true);
    ASSERT_FALSE(windows.empty());
    const std::string& window = windows.front();
    const auto urgent = [&] { return run("xprop -id " + window + " WM_HINTS").find("urgency") != std::string::npos; };
    // Another window (a dialog of the program's) takes the focus: the alarm must draw the user back.
    ASSERT_EQ(desktop.post("/api/app/menu/copy-log").status, 204);
    const std::string dialog = window_named("Copy the log");
    ASSERT_FALSE(dialog.empty());
    run(fmt::format("xdotool windowactivate --sync {}", dialog));

    std::string title;
    // An e with an acute accent, two bytes in UTF-8: the title is 100 characters but 200 bytes,
    // and must arrive whole.
    for (int i = 0; i < 100; ++i) title += "\xc3\xa9";
    const std::string kJson = "Content-Type: application/json";
    EXPECT_EQ(desktop.post("/api/app/alarm", json({{"title", title}, {"body", "Gybe now"}}).dump(), {kJson}).status,
              204);
    EXPECT_TRUE(eventually([&] { return read_bytes(record) == title + "\nGybe now\n"; })) << read_bytes(record);
    EXPECT_TRUE(eventually(urgent)) << run("xprop -id " + window + " WM_HINTS");
    // An alarm with "notify" false is accepted like the first; the record is compared again at the
    // end to show that it sent no notification.
    EXPECT_EQ(
        desktop.post("/api/app/alarm", json({{"title", "quiet"}, {"body", "b"}, {"notify", false}}).dump(), {kJson})
            .status,
        204);
    // Built by hand because the post helper fixes the method. Deleting the alarm must also clear
    // the urgency hint, which is polled for next.
    const Answer silenced =
        fetch(desktop.program->port(), Call{.method = "DELETE",
                                            .path = "/api/app/alarm",
                                            .headers = {fmt::format("Host: 127.0.0.1:{}", desktop.program->port())},
                                            .body = std::nullopt});
    EXPECT_EQ(silenced.status, 204);
    EXPECT_TRUE(eventually([&] { return !urgent(); })) << run("xprop -id " + window + " WM_HINTS");
    // Still the first alarm's text alone, so neither the quiet alarm nor the silencing reached the
    // notification service.
    EXPECT_EQ(read_bytes(record), title + "\nGybe now\n");
    run("kill " + pid);
}

}  // namespace
}  // namespace mrv::app::test
