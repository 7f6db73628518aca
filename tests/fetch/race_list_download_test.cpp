/*
 * Checks that a race list can be had from an address or from a file path, and that both give its
 * text unchanged. An error's opening words tell the stage that failed: asking the address, its
 * status, the content of the list, or reading the file. The address cases use a loopback host that
 * serves files written beforehand to a temporary directory.
 */
#include "fetch/race_list_download.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "loopback.hpp"
#include "support/temp_dir.hpp"

namespace mrv::fetch {
namespace {

using test_support::TempDir;

void write(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    // An ofstream does not create folders, hence the step before. The temporary stream is closed
    // at the end of the statement, so the file is complete before a host or the reader opens it.
    std::ofstream(path, std::ios::binary) << text;
}

constexpr std::string_view kList = R"([{"rid":"779_1","data":"{}"}])";

TEST(RaceListDownload, AddressCases) {
    TempDir root;
    write(root.path() / "good.json", kList);
    write(root.path() / "empty.json", "[]");
    write(root.path() / "object.json", "{}");
    auto host = testing_support::start_host(root.path());
    ASSERT_TRUE(host);
    const std::string base = host->address();
    struct Case {
        std::string path;
        // Only the start of the chain, as the JSON parser's own words may follow it; no value
        // means success.
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"good.json", std::nullopt},
        {"empty.json", "the list from " + base + "empty.json is empty"},
        {"missing.json", base + "missing.json answered 404 Not Found"},
        {"object.json", "the list from " + base + "object.json: the race list is not a JSON array: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto got = download_race_list(base + c.path);
        if (c.error) {
            ASSERT_FALSE(got);
            EXPECT_TRUE(got.error().chain().starts_with(*c.error)) << got.error().chain();
        } else {
            ASSERT_TRUE(got) << got.error().chain();
            // The text itself comes back, not the parsed entries; parsing serves only to refuse a
            // bad list.
            EXPECT_EQ(*got, kList);
        }
    }
    const auto log = host->log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().user_agent, "seawend-router/0.1.0");
}

TEST(RaceListDownload, HostDownIsAskingTheAddress) {
    // Nothing is expected to listen on port 1, so the connection fails and there is no status to
    // report.
    const auto got = download_race_list("http://127.0.0.1:1/races/list.json");
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().chain().starts_with("asking http://127.0.0.1:1/races/list.json: ")) << got.error().chain();
}

TEST(RaceListDownload, FileSourceReadInPlace) {
    TempDir root;
    write(root.path() / "list.json", kList);
    const auto got = download_race_list((root.path() / "list.json").string());
    ASSERT_TRUE(got) << got.error().chain();
    EXPECT_EQ(*got, kList);
    const auto missing = download_race_list((root.path() / "none.json").string());
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().chain().starts_with("reading " + (root.path() / "none.json").string()));
}

}  // namespace
}  // namespace mrv::fetch
