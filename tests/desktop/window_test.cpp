// The main window on a virtual display: the program (with a probe on its standard input) opens
// its one window on its own page, is told things by the shell, maximises and restores on the
// page's call, logs downloads, and ends when the window is closed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/http_client.hpp"
#include "app/home_files.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

using api::testing_support::Answer;
using api::testing_support::Call;
using test_support::TempDir;

// The program's folders inside one test folder.
struct Home {
    std::filesystem::path root;

    [[nodiscard]] std::filesystem::path home() const { return root / "home"; }
    [[nodiscard]] std::filesystem::path config_home() const { return root / "config"; }
    [[nodiscard]] std::filesystem::path data_home() const { return root / "share"; }
    [[nodiscard]] std::filesystem::path settings() const {
        return config_home() / "com.marovane.marovane" / "settings.json";
    }
};

// Output of a command of the desktop's tools (xdotool, xprop, ImageMagick, chromium).
std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (auto n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
    return out;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Waits for a condition that the window reaches by itself (a page load, a window manager's
// change), giving up after many tries; how long it took is never checked.
template <class F>
bool eventually(F check) {
    for (int i = 0; i < 600; ++i) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The probe program on a temporary home, with the display of the rig.
class Probe {
public:
    // On a home of its own, or on a given folder that an earlier probe used.
    explicit Probe(std::uint16_t port, std::optional<std::filesystem::path> root = std::nullopt,
                   std::string data_dir = "null")
        : home_{root.value_or(dir_.path())} {
        write_bytes(home_.settings(), fmt::format(R"({{"port": {}, "fetch": false, "dataDir": {}}})", port, data_dir));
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
        std::map<std::string, std::string> env{
            {"HOME", home_.home().string()},
            {"XDG_CONFIG_HOME", home_.config_home().string()},
            {"XDG_DATA_HOME", home_.data_home().string()},
            {"XDG_DOWNLOAD_DIR", (home_.root / "downloads").string()},
            {"http_proxy", "http://127.0.0.1:9"},
            {"https_proxy", "http://127.0.0.1:9"},
            {"no_proxy", "127.0.0.1,localhost"},
            {"NO_PROXY", "127.0.0.1,localhost"},
        };
        for (const char* name : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "LIBGL_ALWAYS_SOFTWARE", "PATH",
                                 "XDG_RUNTIME_DIR"}) {
            if (const char* value = std::getenv(name)) env[name] = value;
        }
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        const std::string err_path = (home_.root / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> texts;
        for (const auto& [key, value] : env) texts.push_back(key + "=" + value);
        std::vector<char*> envp;
        for (auto& text : texts) envp.push_back(text.data());
        envp.push_back(nullptr);
        const std::string program = MRV_WINDOW_PROBE;
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
        EXPECT_GT(pid_, 0) << "cannot run " << program;
        serving_ =
            eventually([&] { return err().find("the API on http://127.0.0.1:") != std::string::npos || ended(); });
        serving_ = serving_ && !ended();
        EXPECT_TRUE(serving_) << err();
        // Another program may hold the wanted port: the API then serves on a later one.
        const std::string marker = "the API on http://127.0.0.1:";
        if (const auto at = err().find(marker); serving_ && at != std::string::npos) {
            port_ = static_cast<std::uint16_t>(std::stoi(err().substr(at + marker.size())));
        }
    }
    ~Probe() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGTERM);
            wait();
        }
        ::close(in_);
        ::close(out_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    [[nodiscard]] bool serving() const { return serving_; }
    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] std::string err() const { return read_bytes(home_.root / "stderr.txt"); }
    [[nodiscard]] std::filesystem::path opened_path() const { return home_.root / "opened.txt"; }
    // The addresses the browser was given, one a line.
    [[nodiscard]] std::string opened() const { return read_bytes(opened_path()); }
    [[nodiscard]] const Home& home() const { return home_; }

    // One command, one line of answer.
    std::string command(const std::string& line) {
        const std::string text = line + "\n";
        if (::write(in_, text.data(), text.size()) < 0) return "error write";
        std::string answer;
        char c = 0;
        while (::read(out_, &c, 1) == 1 && c != '\n') answer += c;
        return answer;
    }
    std::string eval(const std::string& script) { return command("eval " + script); }
    // The text of an element of the page, once it has one.
    std::string text_of(const std::string& id) {
        return eval(
            fmt::format("document.getElementById('{}') ? document.getElementById('{}').textContent : ''", id, id));
    }

    // Ends it with SIGTERM; gives its exit code.
    std::optional<int> stop() {
        ::kill(pid_, SIGTERM);
        wait();
        return status_;
    }

    bool ended() {
        if (status_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        return false;
    }
    std::optional<int> exit_code() const { return status_; }

private:
    void wait() {
        int status = 0;
        if (::waitpid(pid_, &status, 0) == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempDir dir_;
    Home home_;
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool serving_ = false;
    std::uint16_t port_ = 0;
    std::optional<int> status_;
};

// The ids of the windows named exactly "Marovane".
std::vector<std::string> marovane_windows() {
    std::vector<std::string> ids;
    std::string out = run("xdotool search --name '^Marovane$' 2>/dev/null");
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

Answer post(std::uint16_t port, const std::string& path, std::vector<std::string> headers = {}) {
    headers.push_back(fmt::format("Host: 127.0.0.1:{}", port));
    return api::testing_support::fetch(port,
                                       Call{.method = "POST", .path = path, .headers = headers, .body = std::nullopt});
}

bool maximised(const std::string& window) {
    const std::string state = run("xprop -id " + window + " _NET_WM_STATE");
    return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
           state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
}

bool loaded(Probe& probe) { return probe.text_of("inside") == "value true"; }

TEST(DesktopWindow, OneWindowOnItsOwnPage) {
    Probe probe(18701);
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
        run("import -window " + window + " " + shot);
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
    Probe probe(18702);
    ASSERT_TRUE(probe.serving());
    ASSERT_TRUE(eventually([&] { return loaded(probe); }));
    const std::string details =
        "Array.from(document.querySelectorAll('#details li')).map(li => "
        "li.textContent.slice(li.textContent.indexOf(' ') + 1)).join('|')";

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
    const auto moved = dir.path() / "elsewhere";
    const auto webview = dir.path() / "share" / "com.marovane.marovane" / "webview";
    for (const auto& [data_dir, loads] :
         {std::pair{std::string("null"), "value 1"}, std::pair{"\"" + moved.string() + "\"", "value 2"}}) {
        SCOPED_TRACE(data_dir);
        // The page's storage belongs to its origin, port included: the second start must get the
        // same port, which the first one's closed connections do not hold.
        for (int i = 0; i < 9 && !port_free(18706); ++i) eventually([] { return port_free(18706); });
        Probe probe(18706, dir.path(), data_dir);
        ASSERT_TRUE(probe.serving());
        EXPECT_EQ(probe.port(), 18706);
        ASSERT_TRUE(eventually([&] { return loaded(probe); }));
        EXPECT_EQ(probe.text_of("loads"), loads);
        EXPECT_EQ(probe.stop(), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(moved / "app"));
    EXPECT_TRUE(std::filesystem::exists(webview / "localstorage" / "http_127.0.0.1_18706.localstorage"));
    EXPECT_FALSE(std::filesystem::exists(moved / "webview"));
}

// Another origin (localhost is not 127.0.0.1) is the browser's, never the window's.
TEST(DesktopWindow, OtherSitesGoToTheBrowser) {
    Probe probe(18705);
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
    Probe probe(18703);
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
    Probe probe(18704);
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
