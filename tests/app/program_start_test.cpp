// The program started as a person starts it: a first start on an empty home, a second start
// that writes nothing, and the starts that fail, each with its one line on standard error.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/settings.hpp"
#include "home_files.hpp"
#include "program_calls.hpp"
#include "program_process.hpp"
#include "support/free_ports.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

using test_support::free_ports;
using test_support::get;
using test_support::TempDir;

// The settings file of a first start, byte for byte.
constexpr const char* kDefaultSettingsText = R"({
  "port": 8083,
  "dataDir": null,
  "fetch": true,
  "models": [
    "gfs"
  ],
  "keepDays": 3,
  "keepGfs": false,
  "forecastDays": 10,
  "displayOnDemand": true,
  "filesUrl": "https://files.marovane.example/",
  "updateChannel": "stable",
  "updateUrl": "",
  "telemetry": false,
  "welcomed": false
})";

// Runs the program as a child process on a temporary home and judges it from outside, by its port,
// standard error, exit code, HTTP answers and files. Whatever a case needs in the home or on a
// port is set up before the start, because the ProgramProcess constructor returns only once the
// program serves or its standard error has ended. After that, running() tells a served start from
// a failed one. The first test starts twice on one home; the later ones cover starts that must
// fail and ports already taken.
TEST(ProgramStart, FirstStartMakesEverythingAndASecondWritesNothingUnderApp) {
    TempDir dir("mrv-app");
    const Home home{dir.path()};
    std::uint16_t port = 0;
    {
        ProgramProcess program(program_environment(home));
        ASSERT_TRUE(program.running()) << program.err();
        ASSERT_TRUE(program.port());
        port = *program.port();
        // 8083, or a later one when another program holds it.
        EXPECT_GE(port, 8083);
        // 8083 to 8102 is a range of 20 ports. The exact one depends on what else runs on the
        // machine, so the requests below use the port the program reported.
        EXPECT_LE(port, 8102);

        EXPECT_EQ(read_bytes(home.settings()), kDefaultSettingsText);
        std::vector<std::string> installs;
        for (const auto& entry : fs::directory_iterator(home.data_dir() / "app")) {
            installs.push_back(entry.path().filename().string());
        }
        ASSERT_EQ(installs.size(), 1u);
        // The folder name is the version, a hyphen and 16 lowercase hex digits, as in
        // 1.3.2-0123456789abcdef.
        EXPECT_TRUE(std::regex_match(installs[0], std::regex("1\\.3\\.2-[0-9a-f]{16}"))) << installs[0];
        EXPECT_TRUE(fs::is_regular_file(home.data_dir() / "app" / installs[0] / "web" / "index.html"));
        EXPECT_TRUE(fs::is_regular_file(home.data_dir() / "app" / installs[0] / "rules" / "boats.json"));

        const auto page = get(port, "/", {host(port)});
        EXPECT_EQ(page.status, 200);
        // The page it carries, as it installed it.
        EXPECT_EQ(page.body, read_bytes(home.data_dir() / "app" / installs[0] / "web" / "index.html"));
        EXPECT_NE(page.body.find("<title>Marovane</title>"), std::string::npos) << page.body;
        EXPECT_EQ(get(port, "/api/health", {host(port)}).status, 200);
        const auto boats = get(port, "/api/boats", {host(port)});
        ASSERT_EQ(boats.status, 200);
        EXPECT_EQ(nlohmann::json::parse(boats.body)["boats"].size(), 16u);

        // Ends this start with SIGINT, while the second start below is ended with the default
        // SIGTERM: both must give exit code 0. The log is read after the stop, when the program
        // can no longer add to it.
        EXPECT_EQ(program.stop(SIGINT), 0) << program.err();
        const std::string log = read_bytes(todays_log(home.log_dir()));
        EXPECT_NE(log.find("Marovane 1.3.2 starting"), std::string::npos) << log;
        EXPECT_NE(log.find(" directories data=" + home.data_dir().string()), std::string::npos) << log;
        EXPECT_NE(log.find(fmt::format("the API on http://127.0.0.1:{}\n", port)), std::string::npos) << log;
        EXPECT_NE(log.find("the page and the rules of 1.3.2 written to "), std::string::npos) << log;
        EXPECT_EQ(log.find("mrv_app_lib"), std::string::npos) << "no target in the file";
    }
    // Taken once the first program has ended and before the second starts, so any difference found
    // later comes from the second start.
    const auto before = tree_state(home.data_dir() / "app");
    ProgramProcess again(program_environment(home));
    ASSERT_TRUE(again.running()) << again.err();
    // err() holds what was read up to the line naming the API, so this covers the start itself.
    // The first start logged "written to" when it installed the page and the rules.
    EXPECT_EQ(again.err().find("written to"), std::string::npos) << again.err();
    EXPECT_EQ(tree_state(home.data_dir() / "app"), before);
    EXPECT_EQ(again.stop(), 0);
}

// Holds a port: listening (something answers there) or only bound.
class HeldPort {
public:
    // A failure does not throw: it leaves bound_ false, so a test has to check bound() before
    // relying on the port. For a listening holder bound_ also needs listen to succeed.
    HeldPort(std::uint16_t port, bool listening) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 (!listening || ::listen(fd_, 8) == 0);
    }
    ~HeldPort() { ::close(fd_); }
    // A copy would close the same descriptor a second time, perhaps after the number had been
    // given to something else.
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    [[nodiscard]] bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

std::string settings_with_port(std::uint16_t port) {
    Settings settings;
    settings.port = port;
    settings.fetch = false;
    return settings_pretty(settings);
}

TEST(ProgramStart, FailuresEndWithStatusOneAndTheirLine) {
    struct Case {
        std::string name;
        std::function<void(const Home&)> prepare;
        // A function and not a fixed text, because several lines name paths inside the home, which
        // is made anew for each case.
        std::function<std::string(const Home&)> line;  // after "Marovane cannot start: "
        bool settings_kept = false;  // the settings file must be left as it was
        bool logged = true;  // the failure came after the log was set up
        std::map<std::string, std::string> env = {};
    };
    // Takes the expected wording from the settings reader itself, so these cases check that the
    // program reports the reader's error after the file's path, not how the reader words it. The
    // text must be one the reader refuses, or there is no error to read.
    const auto reader_error = [](const std::string& text) {
        return settings_read_file(std::string_view(text)).error().chain();
    };
    // Both functions copy the text, since they run in the loop below, long after the reference
    // passed in here has ended.
    const auto bad_settings = [&](const std::string& name, const std::string& text) {
        return Case{name, [text](const Home& h) { write_bytes(h.settings(), text); },
                    [text, reader_error](const Home& h) {
                        return "reading " + h.settings().string() + ": " + reader_error(text);
                    },
                    true};
    };
    // Lives outside the cases because the last one fills it and its ports must stay held while the
    // program starts. The sockets are closed when the test ends.
    std::vector<std::unique_ptr<HeldPort>> held;
    const std::vector<Case> cases = {
        bad_settings("invalid JSON", "{\"port\": 9000,"),
        bad_settings("a byte-order mark", "\xEF\xBB\xBF{}"),
        bad_settings("an empty file", ""),
        bad_settings("a duplicate key", "{\"port\": 9000, \"port\": 9001}"),
        {"no home folder",
         [](const Home&) {},
         [](const Home&) { return std::string("the config directory: HOME is not set"); },
         false,
         false,
         {{"HOME", ""}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}}},
        {"the log folder under a file", [](const Home& h) { write_bytes(h.data_home(), "a file"); },
         [](const Home& h) { return "creating " + h.log_dir().string() + ": Not a directory (os error 20)"; }, false,
         false},
        {"port 65535", [](const Home& h) { write_bytes(h.settings(), settings_with_port(65535)); },
         [](const Home&) { return std::string("no free port from 65535 to 65535"); }},
        {"65530 to 65534 held",
         [&held](const Home& h) {
             // Holds five ports, 65530 to 65534. Nothing here holds 65535, yet the program must
             // still find no free port, just as in the row that asks for 65535 alone. The bound
             // must stay below 65535: p has 16 bits and would wrap to 0, so a loop up to and
             // including it would never end.
             for (std::uint16_t p = 65530; p < 65535; ++p) {
                 held.push_back(std::make_unique<HeldPort>(p, true));
                 EXPECT_TRUE(held.back()->bound()) << p;
             }
             write_bytes(h.settings(), settings_with_port(65530));
         },
         [](const Home&) { return std::string("no free port from 65530 to 65535"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("mrv-app");
        const Home home{dir.path()};
        c.prepare(home);
        // Hashed after the case has prepared the home, and left empty when the case has no
        // settings file.
        const std::string before = fs::exists(home.settings()) ? sha256_hex(home.settings()) : "";
        ProgramProcess program(program_environment(home, c.env));
        // A program that serves after all ends the test here, before the exit code is looked at.
        ASSERT_FALSE(program.running()) << program.err();
        EXPECT_EQ(program.exit_code(), 1);
        const std::string line = "Marovane cannot start: " + c.line(home) + "\n";
        // With the log set up, other lines may surround this one on standard error, so it is
        // searched for. Before that point the line must be the whole output, hence the exact
        // comparison.
        if (c.logged) {
            EXPECT_NE(program.err().find(line), std::string::npos) << program.err();
            EXPECT_NE(read_bytes(todays_log(home.log_dir())).find(line), std::string::npos) << "the log has it too";
        } else {
            EXPECT_EQ(program.err(), line) << "standard error only, and nothing before it";
        }
        EXPECT_EQ(program.err().find("the API on"), std::string::npos);
        if (c.settings_kept) {
            EXPECT_EQ(sha256_hex(home.settings()), before);
        }
    }
}

TEST(ProgramStart, ATakenPortGivesTheNextFreeOne) {
    struct Case {
        std::string name;
        // A connection to a port that is only bound is refused, as if nobody had it. Only trying
        // to bind shows that it is taken, so the two cases need not behave alike.
        bool listening;  // held by a listener, else by a socket only bound
    };
    const std::vector<Case> cases = {
        {"a listener on the wanted port", true},
        {"a socket bound but not listening", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("mrv-app");
        const Home home{dir.path()};
        // The test needs the port after this one free as well, since it expects the program to end
        // up exactly on wanted + 1.
        const std::uint16_t wanted = free_ports(2);
        write_bytes(home.settings(), settings_with_port(wanted));
        // Held before the program starts and until the end of the case, after the program has
        // stopped.
        HeldPort held(wanted, c.listening);
        ASSERT_TRUE(held.bound());
        ProgramProcess program(program_environment(home));
        ASSERT_TRUE(program.running()) << program.err();
        EXPECT_EQ(program.port(), wanted + 1);
        EXPECT_NE(program.err().find(fmt::format("port {} is taken (another marovane, or mrv-api?): listening on {}, "
                                                 "where the extension cannot post",
                                                 wanted, wanted + 1)),
                  std::string::npos)
            << program.err();
        EXPECT_EQ(program.stop(), 0);
    }
}

TEST(ProgramStart, ASecondCopyOnTheSameFoldersServesOnTheNextPort) {
    TempDir dir("mrv-app");
    const Home home{dir.path()};
    const std::uint16_t wanted = free_ports(2);
    write_bytes(home.settings(), settings_with_port(wanted));
    ProgramProcess first(program_environment(home));
    ASSERT_TRUE(first.running()) << first.err();
    EXPECT_EQ(first.port(), wanted);
    EXPECT_EQ(first.err().find("is taken"), std::string::npos);
    // The first program already serves when its constructor returns, so its port is surely taken
    // by now and the second cannot win it.
    ProgramProcess second(program_environment(home));
    ASSERT_TRUE(second.running()) << second.err();
    EXPECT_EQ(second.port(), wanted + 1);
    // Asked while both run: the second start must not have disturbed the first, though they share
    // settings and data folders.
    EXPECT_EQ(get(wanted, "/api/health", {host(wanted)}).status, 200);
    EXPECT_EQ(get(wanted + 1, "/api/health", {host(wanted + 1)}).status, 200);
    EXPECT_EQ(second.stop(), 0);
    EXPECT_EQ(first.stop(), 0);
}

}  // namespace
}  // namespace mrv::app::test
