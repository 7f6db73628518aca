// Starts that cannot do all the settings ask and go on: a data folder that cannot be used gives
// way to the default one, a settings file that cannot be rewritten is used as read. Each says so
// in the log and in GET /api/app's `warnings`, which the page shows.

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "home_files.hpp"
#include "program_process.hpp"
#include "support/free_ports.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"
#include "support/unwritable.hpp"

namespace mrv::app::test {
namespace {

using nlohmann::json;
using test_support::free_ports;
using test_support::get;
using test_support::TempDir;
using test_support::Unwritable;

json app_info(std::uint16_t port) {
    const auto answer = get(port, "/api/app", {fmt::format("Host: 127.0.0.1:{}", port)});
    EXPECT_EQ(answer.status, 200);
    return json::parse(answer.body, nullptr, false);
}

std::string settings_with(std::uint16_t port, const std::string& data_dir) {
    return json{{"port", port}, {"fetch", false}, {"dataDir", data_dir}}.dump();
}

TEST(StartWarnings, AnUnusableDataFolderGivesWayToTheDefaultOne) {
    struct Case {
        std::string name;
        std::function<std::string(const Home&)> data_dir;  // the setting, after any preparation
        std::string warning;  // within the warning
    };
    const std::vector<Case> cases = {
        {"a file in its place",
         [](const Home& h) {
             write_bytes(h.root / "taken", "x");
             return (h.root / "taken" / "data").string();
         },
         "cannot be created: Not a directory"},
        {"a relative path", [](const Home&) { return std::string("data/here"); }, "is not a full path"},
        {"a name over the system's length", [](const Home& h) { return (h.root / std::string(300, 'n')).string(); },
         "holds a name of 300 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint16_t port = free_ports();
        TempDir dir("mrv-app");
        const Home home{dir.path()};
        const std::string wanted = c.data_dir(home);
        write_bytes(home.settings(), settings_with(port, wanted));
        ProgramProcess program(program_environment(home));
        ASSERT_TRUE(program.running()) << program.err();
        ASSERT_EQ(program.port(), port) << program.err();
        const json info = app_info(port);
        EXPECT_EQ(info.value("dataDir", ""), home.data_dir().string());
        ASSERT_TRUE(info.contains("warnings")) << info.dump();
        ASSERT_EQ(info["warnings"].size(), 1u);
        const std::string warning = info["warnings"][0];
        EXPECT_NE(warning.find(c.warning), std::string::npos) << warning;
        EXPECT_NE(warning.find(home.data_dir().string()), std::string::npos) << warning;
        EXPECT_TRUE(fs::is_directory(home.data_dir() / "app")) << "the default folder holds the data";
        // The setting stays as the user gave it (in normal form), for the user to mend.
        EXPECT_EQ(json::parse(read_bytes(home.settings())).value("dataDir", ""), wanted);
        EXPECT_EQ(program.stop(), 0);
        EXPECT_NE(read_bytes(todays_log(home.log_dir())).find(warning), std::string::npos) << "the log has it too";
    }
}

TEST(StartWarnings, ASettingsFileThatCannotBeRewrittenIsUsedAsRead) {
    struct Case {
        std::string name;
        std::function<std::unique_ptr<Unwritable>(const Home&)> lock;
    };
    const std::vector<Case> cases = {
        {"the file", [](const Home& h) { return std::make_unique<Unwritable>(h.settings()); }},
        {"its folder", [](const Home& h) { return std::make_unique<Unwritable>(h.config_dir()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint16_t port = free_ports();
        TempDir dir("mrv-app");
        const Home home{dir.path()};
        // Not in normal form (models in capitals), so that the start wants to rewrite it.
        const std::string text = json{{"port", port}, {"fetch", false}, {"models", {"GFS"}}, {"welcomed", true}}.dump();
        write_bytes(home.settings(), text);
        const auto locked = c.lock(home);
        ASSERT_TRUE(locked->ok()) << "the file system cannot make it unwritable";
        {
            ProgramProcess program(program_environment(home));
            ASSERT_TRUE(program.running()) << program.err();
            ASSERT_EQ(program.port(), port) << program.err();
            const json info = app_info(port);
            ASSERT_TRUE(info.contains("warnings")) << info.dump();
            EXPECT_TRUE(info["warnings"][0].get<std::string>().starts_with("the settings file cannot be written"))
                << info.dump();
            const auto saved = get(port, "/api/settings", {fmt::format("Host: 127.0.0.1:{}", port)});
            EXPECT_EQ(json::parse(saved.body).value("welcomed", false), true) << "what it read is in use";
            EXPECT_EQ(program.stop(), 0);
        }
        EXPECT_EQ(read_bytes(home.settings()), text);
    }
}

}  // namespace
}  // namespace mrv::app::test
