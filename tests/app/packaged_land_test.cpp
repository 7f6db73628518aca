// The land the program carries: on a data folder without a land index of its own and with the file
// host out of reach, the program routes around the land from its first start and says which land
// is in force. Also the API's answer to a mistyped endpoint beside the page's own paths.
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "home_files.hpp"
#include "land/land_index.hpp"
#include "program_calls.hpp"
#include "program_process.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace mrv::app::test {
namespace {

using test_support::Call;
using test_support::fetch;
using test_support::get;
using test_support::TempDir;

constexpr const char* kNaturalEarth = "Natural Earth 1:10m land (world-atlas land-10m.json), public domain";

// The one install folder's land index.
fs::path installed_land(const fs::path& data_dir) {
    for (const auto& entry : fs::directory_iterator(data_dir / "app")) return entry.path() / "land" / "land-f.bin";
    return {};
}

TEST(PackagedLand, ARouteGoesAroundTheLandWithoutADownloadedIndex) {
    TempDir dir("mrv-packaged-land");
    const Home home{dir.path()};
    const fs::path fixture = dir.path() / "fixture";
    const std::string command = fmt::format("{} '{}' >/dev/null 2>&1", MRV_FIXTURE, fixture.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const fs::path data_dir = fixture / "data";
    // Only the land the program carries: the fixture's own index goes.
    ASSERT_TRUE(fs::remove(data_dir / "land" / "land-f.bin"));
    write_bytes(home.settings(),
                fmt::format(R"({{"port": 18741, "fetch": false, "dataDir": "{}", "filesUrl": "http://127.0.0.1:9/", )"
                            R"("updateUrl": "http://127.0.0.1:9/latest.json"}})",
                            data_dir.string()));
    ProgramProcess program(program_environment(home));
    ASSERT_TRUE(program.running()) << program.err();
    const std::uint16_t port = *program.port();

    const auto health = get(port, "/api/health", {host(port)});
    ASSERT_EQ(health.status, 200);
    EXPECT_EQ(health.body,
              fmt::format(R"({{"status":"ok","version":"0.1.0","land":"{}","landFrom":"packaged"}})", kNaturalEarth));
    const auto downloads = get(port, "/api/downloads", {host(port)});
    ASSERT_EQ(downloads.status, 200);
    const auto land = nlohmann::json::parse(downloads.body)["land"];
    EXPECT_EQ(land["source"], kNaturalEarth);
    EXPECT_EQ(land["from"], "packaged");
    EXPECT_EQ(land["pending"], false) << "routes do not wait: the program's land is in force";

    // Off Brittany to off Lisbon: the straight line crosses Galicia.
    const auto index = land::LandIndex::read(installed_land(data_dir).string());
    ASSERT_TRUE(index) << index.error().chain();
    EXPECT_TRUE(index->crosses(47.8, -5.2, 38.6, -9.6));
    const auto answer = fetch(port, Call{.method = "POST",
                                         .path = "/api/route",
                                         .headers = {host(port), "Content-Type: application/json"},
                                         .body = R"({"boat":"imoca","from":{"lat":47.8,"lon":-5.2},)"
                                                 R"("to":{"lat":38.6,"lon":-9.6},"days":5})"});
    ASSERT_EQ(answer.status, 200) << answer.body;
    const auto route = nlohmann::json::parse(answer.body);
    EXPECT_EQ(route["status"], "arrived") << answer.body.substr(0, 400);
    EXPECT_EQ(route["land"], kNaturalEarth);
    const auto& points = route["points"];
    ASSERT_GE(points.size(), 2u);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double lat0 = points[i - 1]["lat"];
        const double lon0 = points[i - 1]["lon"];
        const double lat1 = points[i]["lat"];
        const double lon1 = points[i]["lon"];
        EXPECT_FALSE(index->crosses(lat0, lon0, lat1, lon1))
            << "leg " << i << ": " << lat0 << ", " << lon0 << " to " << lat1 << ", " << lon1;
    }

    // A mistyped endpoint is a JSON error; any other path is the page's own.
    const auto nothing = get(port, "/api/nothing", {host(port)});
    EXPECT_EQ(nothing.status, 404);
    EXPECT_EQ(nothing.body, R"({"error":"no such endpoint: /api/nothing"})");
    EXPECT_EQ(nothing.header("Content-Type"), "application/json");
    const auto page = get(port, "/nothing", {host(port)});
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<title>Marovane</title>"), std::string::npos) << page.body.substr(0, 200);
    EXPECT_EQ(program.stop(), 0) << program.err();
}

}  // namespace
}  // namespace mrv::app::test
