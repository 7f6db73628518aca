// The main window on a virtual display: the program (with a probe on its standard input) opens
// its one window on its own page, is told things by the shell, maximises and restores on the
// page's call, logs downloads, and ends when the window is closed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desktop/window_program.hpp"
#include "file_host.hpp"
#include "support/free_ports.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"
#include "support/tls_fixture.hpp"

namespace mrv::app::test {
namespace {

using test_support::Answer;
using test_support::Call;
using test_support::free_ports;
using test_support::TempDir;

// The probe program on a temporary home, with the display of the rig.
class Probe {
public:
    // On a home of its own, or on a given folder that an earlier probe used.
    explicit Probe(std::uint16_t port, std::optional<std::filesystem::path> root = std::nullopt,
                   const std::string& data_dir = "null", const std::string& update_url = "",
                   std::map<std::string, std::string> env = {})
        : home_{root.value_or(dir_.path())}, program_{start(port, data_dir, update_url, std::move(env))} {}

    [[nodiscard]] bool serving() const { return program_.serving(); }
    [[nodiscard]] std::uint16_t port() const { return program_.port(); }
    [[nodiscard]] pid_t pid() const { return program_.pid(); }
    [[nodiscard]] std::string err() const { return program_.err(); }
    [[nodiscard]] std::filesystem::path opened_path() const { return home_.root / "opened.txt"; }
    // The addresses the browser was given, one a line.
    [[nodiscard]] std::string opened() const { return read_bytes(opened_path()); }
    [[nodiscard]] const Home& home() const { return home_; }

    // One command, one line of answer.
    std::string command(const std::string& line) { return program_.command(line); }
    std::string eval(const std::string& script) { return command("eval " + script); }
    // The text of an element of the page, once it has one.
    std::string text_of(const std::string& id) {
        return eval(
            fmt::format("document.getElementById('{}') ? document.getElementById('{}').textContent : ''", id, id));
    }

    // Ends it with SIGTERM; gives its exit code.
    std::optional<int> stop() { return program_.stop(); }
    bool ended() { return program_.ended(); }
    std::optional<int> exit_code() const { return program_.exit_code(); }

private:
    // Its settings and the user's browser in the home, then the probe on them.
    WindowProgram start(std::uint16_t port, const std::string& data_dir, const std::string& update_url,
                        std::map<std::string, std::string> env) {
        write_bytes(home_.settings(), fmt::format(R"({{"port": {}, "fetch": false, "dataDir": {}, "updateUrl": "{}"}})",
                                                  port, data_dir, update_url));
        // The user's browser, as far as this home knows: it notes each address it is given.
        const auto opener = home_.root / "browser.sh";
        write_bytes(opener, fmt::format("#!/bin/sh\necho \"$1\" >> {}\n", opened_path().string()));
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        write_bytes(home_.data_home() / "applications" / "mrv-test-browser.desktop",
                    fmt::format("[Desktop Entry]\nType=Application\nName=Browser\nExec={} %u\n"
                                "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n",
                                opener.string()));
        write_bytes(home_.config_home() / "mimeapps.list",
                    "[Default Applications]\nx-scheme-handler/http=mrv-test-browser.desktop\n"
                    "x-scheme-handler/https=mrv-test-browser.desktop\n");
        env["XDG_DOWNLOAD_DIR"] = (home_.root / "downloads").string();
        return WindowProgram(MRV_WINDOW_PROBE, home_, window_environment(home_, env), /*talk=*/true);
    }

    TempDir dir_;
    Home home_;
    WindowProgram program_;
};

Answer post(std::uint16_t port, const std::string& path, std::vector<std::string> headers = {}) {
    headers.push_back(fmt::format("Host: 127.0.0.1:{}", port));
    return test_support::fetch(port, Call{.method = "POST", .path = path, .headers = headers, .body = std::nullopt});
}

bool maximised(const std::string& window) {
    const std::string state = run("xprop -id " + window + " _NET_WM_STATE");
    return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
           state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
}

bool loaded(Probe& probe) { return probe.text_of("inside") == "value true"; }

TEST(DesktopWindow, OneWindowOnItsOwnPage) {
    Probe probe(free_ports());
    ASSERT_TRUE(probe.serving());
    ASSERT_TRUE(eventually([&] { return loaded(probe); })) << probe.text_of("inside");
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = marovane_windows()).empty(); }));
    ASSERT_EQ(windows.size(), 1u);
    const std::string& window = windows.front();

    const std::string geometry = run("xdotool getwindowgeometry " + window);
    EXPECT_NE(geometry.find("Geometry: 1440x900"), std::string::npos) << geometry;
    EXPECT_EQ(probe.text_of("handlers"), "value 0");
    EXPECT_EQ(probe.eval("typeof window.webkit === 'undefined' || !window.webkit.messageHandlers || "
                         "Object.keys(window.webkit.messageHandlers).length === 0"),
              "value true");

    // The screenshot shows the page, drawn on its own dark background.
    const std::string shot = (probe.home().root / "window.png").string();
    // The page is drawn a moment after it has loaded.
    const auto corner = [&] {
        window_shot(window, shot);
        return trimmed(run("convert " + shot + " -format '%[pixel:p{4,4}]' info:"));
    };
    EXPECT_TRUE(eventually([&] { return corner() == "srgb(17,17,17)"; })) << corner();
    EXPECT_EQ(trimmed(run("identify -format '%w %h' " + shot)), "1440 900");

    // A browser on the same address is not inside the program.
    const std::string dom = run("chromium --headless --no-sandbox --disable-gpu --no-proxy-server --user-data-dir=" +
                                (probe.home().root / "chromium").string() +
                                " --dump-dom http://127.0.0.1:" + std::to_string(probe.port()) + "/ 2>&1");
    EXPECT_NE(dom.find(R"(<code id="inside">false</code>)"), std::string::npos) << dom;
}

TEST(DesktopWindow, ThePageHearsTheShell) {
    Probe probe(free_ports());
    ASSERT_TRUE(probe.serving());
    ASSERT_TRUE(eventually([&] { return loaded(probe); }));
    // The program's own update check pushes its statuses (with "current") from 5 s after start: on
    // a slow machine they come before this test's pushes, so only the pushed details are compared.
    const std::string details =
        "Array.from(document.querySelectorAll('#details li')).map(li => "
        "li.textContent.slice(li.textContent.indexOf(' ') + 1)).filter(t => !t.includes('\"current\"'))"
        ".join('|')";

    EXPECT_EQ(probe.command("push window.dispatchEvent(new CustomEvent('mrv:app', { detail: { open: 'help' } }))"),
              "pushed");
    EXPECT_EQ(
        probe.command(
            R"(push window.dispatchEvent(new CustomEvent('mrv:app', { detail: { update: {"state":"available","version":"1.4.0"} } })))"),
        "pushed");
    EXPECT_TRUE(eventually([&] { return probe.eval(details).find("update") != std::string::npos; }));
    EXPECT_EQ(probe.eval(details), R"(value {"open":"help"}|{"update":{"state":"available","version":"1.4.0"}})");

    const std::string loads = probe.text_of("loads");
    ASSERT_TRUE(loads.starts_with("value "));
    const int before = std::stoi(loads.substr(6));
    EXPECT_EQ(probe.command("push location.reload()"), "pushed");
    EXPECT_TRUE(eventually([&] { return probe.text_of("loads") == fmt::format("value {}", before + 1); }))
        << probe.text_of("loads");
    EXPECT_TRUE(loaded(probe));
    EXPECT_EQ(probe.stop(), 0);
}

// A crashed page process leaves no dead window: the page is loaded again, but not without end.
TEST(DesktopWindow, APageProcessThatCrashesIsLoadedAgainAFewTimes) {
    Probe probe(free_ports());
    ASSERT_TRUE(probe.serving());
    ASSERT_TRUE(eventually([&] { return loaded(probe); }));
    const auto loads = [&] {
        // Not a number while the page is still loading.
        const std::string text = probe.text_of("loads");
        return text.size() > 6 && text.starts_with("value ") && std::isdigit(static_cast<unsigned char>(text[6]))
                   ? std::stoi(text.substr(6))
                   : -1;
    };
    int first = -1;
    ASSERT_TRUE(eventually([&] { return (first = loads()) > 0; }));
    // Three crashes within the minute are each followed by a load; the fourth is not.
    for (int crash = 1; crash <= 4; ++crash) {
        SCOPED_TRACE(crash);
        std::vector<pid_t> pages;
        ASSERT_TRUE(eventually([&] { return !(pages = descendants_named(probe.pid(), "WebKitWebProcess")).empty(); }));
        for (const pid_t page : pages) ::kill(page, SIGKILL);
        EXPECT_TRUE(eventually([&] { return count_of(probe.err(), "the page's process crashed") == crash; }))
            << probe.err();
        if (crash < 4) {
            EXPECT_TRUE(eventually([&] { return loads() == first + crash; })) << probe.err();
            EXPECT_EQ(count_of(probe.err(), "loading the page again"), crash);
        }
    }
    EXPECT_TRUE(eventually([&] { return probe.err().find("the page is not loaded again") != std::string::npos; }))
        << probe.err();
    EXPECT_EQ(count_of(probe.err(), "loading the page again"), 3);
    EXPECT_EQ(probe.stop(), 0);
}

// The menu's update check with the running version served: the three statuses reach the page,
// and a dialog "Updates" says that this is the newest version.
TEST(DesktopWindow, TheMenusUpdateCheckAnswersInADialog) {
    TempDir dir("mrv-window-update");
    const auto tls = test_support::make_tls(dir.path() / "tls");
    auto host = filehost::FileHost::start(dir.path() / "site", {}, 0, std::nullopt,
                                          filehost::TlsFiles{tls.certificate, tls.key});
    ASSERT_TRUE(host) << host.error().chain();
    write_bytes(dir.path() / "site/latest.json",
                fmt::format(R"({{"version":"1.3.2","platforms":{{"linux-x86_64":{{"url":"{}p","signature":"s"}}}}}})",
                            (*host)->address()));
    Probe probe(free_ports(), std::nullopt, "null", (*host)->address() + "latest.json",
                {{"CURL_CA_BUNDLE", tls.ca.string()}});
    ASSERT_TRUE(probe.serving());
    ASSERT_TRUE(eventually([&] { return loaded(probe); }));
    const std::string details = "Array.from(document.querySelectorAll('#details li')).length";
    const auto details_seen = [&](int n) {
        return eventually([&] {
            const std::string seen = probe.eval(details);
            return seen.starts_with("value ") && std::stoi(seen.substr(6)) >= n;
        });
    };
    // The check 5 s after start pushes its three statuses, which a page still loading then
    // misses (the page reads the status when it loads): the menu's check must add its three to
    // whatever the page holds once the first has ended.
    ASSERT_TRUE(eventually([&] {
        const std::string status =
            test_support::get(probe.port(), "/api/app/update", {fmt::format("Host: 127.0.0.1:{}", probe.port())}).body;
        return status.find(R"("checking":false,"lastCheck":")") != std::string::npos;
    }));
    const std::string held = probe.eval(details);
    ASSERT_TRUE(held.starts_with("value ")) << held;
    const int before = std::stoi(held.substr(6));
    EXPECT_EQ(post(probe.port(), "/api/app/menu/check-updates").status, 204);
    std::string dialog;
    ASSERT_TRUE(eventually([&] {
        dialog = trimmed(run("xdotool search --onlyvisible --name '^Updates$' 2>/dev/null | head -n 1"));
        return !dialog.empty();
    })) << probe.err();
    EXPECT_NE(probe.err().find("dialog \"Updates\" (information): Marovane 1.3.2 is the newest version."),
              std::string::npos)
        << probe.err();
    EXPECT_TRUE(details_seen(before + 3)) << probe.eval(details);
    const std::filesystem::path shots = MRV_SHOTS_DIR;
    std::filesystem::create_directories(shots);
    const auto shot = shots / "window-update-dialog.png";
    window_shot(dialog, shot.string());
    EXPECT_TRUE(std::filesystem::is_regular_file(shot));
    run(fmt::format("xdotool windowactivate --sync {} key --clearmodifiers Return 2>/dev/null", dialog));
    EXPECT_TRUE(eventually(
        [&] { return trimmed(run("xdotool search --onlyvisible --name '^Updates$' 2>/dev/null")).empty(); }));
    EXPECT_EQ(probe.stop(), 0);
}

// Whether the port can be bound now, as the program binds it (with address reuse: only another
// listener holds it).
bool port_free(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Local storage lives in the default data folder: it outlives the program and a moved dataDir.
TEST(DesktopWindow, ThePagesStorageSurvivesARestartAndAMovedDataDir) {
    TempDir dir;
    const std::uint16_t port = free_ports();
    const auto moved = dir.path() / "elsewhere";
    const auto webview = dir.path() / "share" / "com.marovane.marovane" / "webview";
    for (const auto& [data_dir, loads] :
         {std::pair{std::string("null"), "value 1"}, std::pair{"\"" + moved.string() + "\"", "value 2"}}) {
        SCOPED_TRACE(data_dir);
        // The page's storage belongs to its origin, port included: the second start must get the
        // same port, which the first one's closed connections do not hold.
        for (int i = 0; i < 9 && !port_free(port); ++i) eventually([port] { return port_free(port); });
        Probe probe(port, dir.path(), data_dir);
        ASSERT_TRUE(probe.serving());
        EXPECT_EQ(probe.port(), port);
        ASSERT_TRUE(eventually([&] { return loaded(probe); }));
        EXPECT_EQ(probe.text_of("loads"), loads);
        EXPECT_EQ(probe.stop(), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(moved / "app"));
    EXPECT_TRUE(
        std::filesystem::exists(webview / "localstorage" / fmt::format("http_127.0.0.1_{}.localstorage", port)));
    EXPECT_FALSE(std::filesystem::exists(moved / "webview"));
}

// Another origin (localhost is not 127.0.0.1) is the browser's, never the window's.
TEST(DesktopWindow, OtherSitesGoToTheBrowser) {
    Probe probe(free_ports());
    ASSERT_TRUE(probe.serving());
    ASSERT_TRUE(eventually([&] { return loaded(probe); }));
    const std::string away = fmt::format("http://localhost:{}/api/health", probe.port());
    EXPECT_EQ(probe.eval(fmt::format("(() => {{ const a = document.createElement('a'); a.href = '{}'; "
                                     "document.body.appendChild(a); a.click(); return 'clicked'; }})()",
                                     away)),
              "value clicked");
    EXPECT_TRUE(eventually([&] { return probe.opened().find(away + "\n") != std::string::npos; })) << probe.err();
    // A link that opens a new window, clicked by the pointer as a person would.
    const std::string popup = fmt::format("http://localhost:{}/api/runs", probe.port());
    EXPECT_EQ(probe.eval(fmt::format("(() => {{ const a = document.createElement('a'); a.href = '{}'; "
                                     "a.target = '_blank'; a.textContent = 'new window'; a.style.cssText = "
                                     "'position:fixed;left:0;top:400px;width:600px;height:300px;display:block'; "
                                     "document.body.appendChild(a); return 'added'; }})()",
                                     popup)),
              "value added");
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = marovane_windows()).empty(); }));
    run("xdotool mousemove --window " + windows.front() + " 300 550 click 1");
    EXPECT_TRUE(eventually([&] { return probe.opened().find(popup + "\n") != std::string::npos; })) << probe.err();
    EXPECT_EQ(probe.eval("location.href"), fmt::format("value http://127.0.0.1:{}/", probe.port()));
    EXPECT_EQ(marovane_windows().size(), 1u);
}

TEST(DesktopWindow, ZoomMaximisesThenRestores) {
    Probe probe(free_ports());
    ASSERT_TRUE(probe.serving());
    ASSERT_TRUE(eventually([&] { return loaded(probe); }));
    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = marovane_windows()).empty(); }));
    const std::string window = windows.front();
    EXPECT_FALSE(maximised(window));

    // Another origin never reaches the window.
    EXPECT_EQ(post(probe.port(), "/api/app/zoom", {"Origin: https://example.com"}).status, 403);
    EXPECT_EQ(post(probe.port(), "/api/app/zoom").status, 204);
    EXPECT_TRUE(eventually([&] { return maximised(window); }));
    EXPECT_EQ(post(probe.port(), "/api/app/zoom").status, 204);
    EXPECT_TRUE(eventually([&] { return !maximised(window); }));
}

TEST(DesktopWindow, DownloadsAreLoggedAndClosingEndsTheProgram) {
    Probe probe(free_ports());
    ASSERT_TRUE(probe.serving());
    ASSERT_TRUE(eventually([&] { return loaded(probe); }));
    EXPECT_EQ(probe.eval("document.getElementById('download').click(), 'clicked'"), "value clicked");
    EXPECT_TRUE(eventually([&] { return probe.err().find("download done") != std::string::npos; })) << probe.err();
    const std::string err = probe.err();
    EXPECT_NE(err.find(fmt::format("download url=http://127.0.0.1:{}/api/health", probe.port())), std::string::npos)
        << err;
    EXPECT_NE(err.find(fmt::format("download done url=http://127.0.0.1:{}/api/health", probe.port())),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("success=true"), std::string::npos) << err;

    std::vector<std::string> windows;
    ASSERT_TRUE(eventually([&] { return !(windows = marovane_windows()).empty(); }));
    run("xdotool windowactivate --sync " + windows.front() + " key --clearmodifiers alt+F4");
    EXPECT_TRUE(eventually([&] { return probe.ended(); }));
    EXPECT_EQ(probe.exit_code(), 0);
}

}  // namespace
}  // namespace mrv::app::test
