// The log: its filter, the files it keeps, and its colours, in the program as it runs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_identity.hpp"
#include "app/log_filter.hpp"
#include "app/log_sinks.hpp"
#include "app/settings.hpp"
#include "home_files.hpp"
#include "program_process.hpp"
#include "support/free_ports.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

using test_support::TempDir;
using Level = spdlog::level::level_enum;

// Checks the log from its parts up to the running program: how a filter text becomes a level for
// each target, how the daily file sink names, rolls and prunes its files, and what the started
// program writes to its file and to standard error. The first three tests call the filter and the
// sink directly. The last one starts a process with chosen environment variables, makes one
// request, stops it and reads both outputs.
TEST(LogFilter, ReadsTheVariableOrFallsBackSilently) {
    struct Case {
        std::string name;
        std::optional<std::string> value;
        Level app;  // the level of mrv_app_lib
        Level tracing;  // of the request tracing
        Level fetch;  // of mrv_api::fetch
    };
    // A bare level applies to all targets, the request tracing included, which otherwise stays at
    // warn. In "mrv_api::fetch=error,mrv_api=debug" the longer target wins although it comes
    // first, and the app keeps info because no directive names it. A text that cannot be read
    // gives the same levels as no text.
    const std::vector<Case> cases = {
        {"not set", std::nullopt, Level::info, Level::warn, Level::info},
        {"debug", "debug", Level::debug, Level::debug, Level::debug},
        {"a target", "warn,mrv_api=trace", Level::warn, Level::trace, Level::trace},
        {"the more precise target wins", "mrv_api::fetch=error,mrv_api=debug", Level::info, Level::debug, Level::err},
        {"a prefix is not a parent", "mrv_ap=error", Level::info, Level::info, Level::info},
        {"percent signs", "%%", Level::info, Level::warn, Level::info},
        {"a word that is no level", "loud", Level::info, Level::warn, Level::info},
        {"a target without a level", "mrv_api=", Level::info, Level::warn, Level::info},
        {"empty", "", Level::info, Level::warn, Level::info},
        {"not UTF-8", "de\xffug", Level::info, Level::warn, Level::info},
        {"capitals and an empty directive", "DEBUG,", Level::debug, Level::debug, Level::debug},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The optional holds a view into the case's own string, which outlives the call.
        const LogLevels levels = log_levels_from(c.value ? std::optional<std::string_view>(*c.value) : std::nullopt);
        EXPECT_EQ(levels.level_of("mrv_app_lib"), c.app);
        EXPECT_EQ(levels.level_of("mrv_api::http"), c.tracing);
        EXPECT_EQ(levels.level_of("mrv_api::fetch"), c.fetch);
    }
}

TEST(LogFiles, KeepsSevenAndSkipsOddNames) {
    TempDir dir("mrv-logs");
    const fs::path logs = dir.path() / "logs";
    for (int day = 1; day <= 8; ++day) write_bytes(logs / fmt::format("marovane.2026-01-{:02}.log", day), "old\n");
    write_bytes(logs / "other.txt", "kept\n");
    // A folder with a log's name must be neither counted nor removed.
    fs::create_directories(logs / "marovane.2026-01-09.log");
    write_bytes(logs / "marovane.\xff.log", "not UTF-8\n");

    DailyFileSink sink(logs);
    // Opening the day adds today's file to the eight old ones. That makes nine, and with seven
    // kept the two oldest go, January 1 and 2.
    ASSERT_TRUE(sink.open_day(std::chrono::system_clock::now()));
    std::vector<std::string> dated;
    for (const auto& entry : fs::directory_iterator(logs)) {
        const std::string name = entry.path().filename().string();
        // Leaves out the folder, other.txt and the name that is not UTF-8, so that only files
        // subject to the limit are counted.
        if (entry.is_regular_file() && name.starts_with("marovane.20")) dated.push_back(name);
    }
    std::ranges::sort(dated);
    EXPECT_EQ(dated.size(), 7u);
    EXPECT_FALSE(fs::exists(logs / "marovane.2026-01-01.log"));
    EXPECT_FALSE(fs::exists(logs / "marovane.2026-01-02.log"));
    EXPECT_TRUE(fs::exists(logs / "marovane.2026-01-03.log"));
    EXPECT_TRUE(fs::exists(todays_log(logs)));
    EXPECT_TRUE(fs::exists(logs / "other.txt"));
    EXPECT_TRUE(fs::is_directory(logs / "marovane.2026-01-09.log"));
    EXPECT_TRUE(fs::exists(logs / "marovane.\xff.log"));

    // Another start on the same day adds no file.
    DailyFileSink again(logs);
    ASSERT_TRUE(again.open_day(std::chrono::system_clock::now()));
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(logs)) {
        if (entry.is_regular_file() && entry.path().filename().string().starts_with("marovane.20")) ++count;
    }
    EXPECT_EQ(count, 7u);
}

TEST(LogFiles, ANewUtcDayOpensANewFile) {
    TempDir dir("mrv-logs");
    auto sink = std::make_shared<DailyFileSink>(dir.path());
    spdlog::logger log("t", sink);
    // 23:00 UTC on December 13. Adding 59 minutes gives 23:59 on the same day, and 61 minutes
    // gives 00:01 on the next.
    const auto day1 = std::chrono::sys_days(std::chrono::year(2026) / 12 / 13) + std::chrono::hours(23);
    ASSERT_TRUE(sink->open_day(day1));
    log.log(day1 + std::chrono::minutes(59), spdlog::source_loc{}, Level::info, "late");
    // No open_day comes before this message: the sink must change files by itself, going by the
    // message's time and not by the clock.
    log.log(day1 + std::chrono::minutes(61), spdlog::source_loc{}, Level::info, "early");
    // Read while the logger is still open and without a flush, so a line has to reach the file by
    // the time the log call returns.
    const std::string first = read_bytes(dir.path() / "marovane.2026-12-13.log");
    const std::string second = read_bytes(dir.path() / "marovane.2026-12-14.log");
    EXPECT_EQ(first, "2026-12-13T23:59:00.000000Z info late\n");
    EXPECT_EQ(second, "2026-12-14T00:01:00.000000Z info early\n");
}

std::string quiet_settings(std::uint16_t port) {
    Settings settings;
    settings.port = port;
    // Turned off so that fetching plays no part in the log under test.
    settings.fetch = false;
    return settings_pretty(settings);
}

TEST(ProgramLog, FilterAndColours) {
    struct Case {
        std::string name;
        std::map<std::string, std::string> env;
        bool debug;  // the request tracing's debug lines are written
        bool colour;  // standard error carries colour codes
    };
    // An empty NO_COLOR counts as not set, and an unreadable level gives the default filter.
    // Colour and level do not affect each other.
    const std::vector<Case> cases = {
        {"the defaults", {}, false, true},
        {"SPDLOG_LEVEL=debug", {{"SPDLOG_LEVEL", "debug"}}, true, true},
        {"SPDLOG_LEVEL=%%", {{"SPDLOG_LEVEL", "%%"}}, false, true},
        {"NO_COLOR=1", {{"NO_COLOR", "1"}}, false, false},
        {"NO_COLOR empty", {{"NO_COLOR", ""}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("mrv-app");
        const Home home{dir.path()};
        // The settings, with the port in them, have to be on disk before the process starts.
        write_bytes(home.settings(), quiet_settings(test_support::free_ports()));
        ProgramProcess program(program_environment(home, c.env));
        ASSERT_TRUE(program.running()) << program.err();
        const std::uint16_t at = *program.port();
        // This request causes the line looked for below, which is written at debug level and so
        // appears only where the filter lets it through.
        EXPECT_EQ(test_support::get(at, "/api/health", {fmt::format("Host: 127.0.0.1:{}", at)}).status, 200);
        // Stopping comes before reading, so that both outputs are finished; 0 means the program
        // ended in good order.
        EXPECT_EQ(program.stop(), 0);
        const std::string file = read_bytes(todays_log(home.log_dir()));
        // The text includes the version and has to change along with it.
        EXPECT_NE(file.find("Marovane 1.3.2 starting"), std::string::npos);
        EXPECT_EQ(file.find("path=/api/health") != std::string::npos, c.debug) << file;
        EXPECT_EQ(program.err().find("path=/api/health") != std::string::npos, c.debug) << program.err();
        // The file must stay free of escape codes even when standard error is coloured.
        EXPECT_EQ(file.find('\x1b'), std::string::npos);
        EXPECT_EQ(program.err().find('\x1b') != std::string::npos, c.colour);
    }
}

}  // namespace
}  // namespace mrv::app::test
