// The fixture's options that point the headless server's fetching at loopback file hosts, as
// the server reads them back from headless.json.
#include <expected>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_options.hpp"
#include "fixture_writer.hpp"
#include "headless_config.hpp"
#include "state_fixture.hpp"

namespace mrv::api::test {
namespace {

// What the server reads back of the fixture written with these arguments (after the folder), or
// the options' refusal.
std::expected<headless::HeadlessConfig, std::string> written_config(const std::filesystem::path& folder,
                                                                    const std::vector<std::string_view>& after) {
    // args holds views, so the folder's text needs an owner that lasts through the parse. A view
    // of the temporary that folder.string() returns would dangle as soon as the next line ended.
    const std::string name = folder.string();
    std::vector<std::string_view> args{name};
    args.insert(args.end(), after.begin(), after.end());
    auto options = fixture::parse_fixture_options(args);
    // A refused command line is an outcome the cases ask for, so it goes back as text without
    // failing the test. A failure to write or to read the file below is one that no case expects,
    // so those record a test failure as well.
    if (!options) return std::unexpected(options.error().chain());
    if (auto written = fixture::write_headless_config(*options); !written) {
        ADD_FAILURE() << written.error().chain();
        return std::unexpected(std::string("not written"));
    }
    // The values compared come from headless.json by way of the server's own reader, not from the
    // parsed options, so an option that is parsed but never written shows up as a difference.
    auto config = headless::read_headless_config(folder / "headless.json");
    if (!config) {
        ADD_FAILURE() << config.error().chain();
        return std::unexpected(std::string("not read"));
    }
    return *config;
}

// Two accepted command lines share one loop: the one without arguments is checked against the
// defaults, and any other accepted one against the values of "all of them". A further accepted
// case with other values would need its own branch.
TEST(FixtureFetchOptions, ReadAndWrittenForTheServer) {
    struct Case {
        std::string name;
        std::vector<std::string_view> args;  // after the folder
        std::string error;  // empty: read
    };
    const std::vector<Case> cases = {
        {"none", {}, ""},
        {"all of them",
         {"--fetch", "--models", "gfs,ecmwf-ifs", "--gfs-mirror", "http://127.0.0.1:8600/", "--mirror",
          "ecmwf-ifs=http://127.0.0.1:8600/", "--mirror", "ICON-EU=http://127.0.0.1:8602/", "--files-url",
          "http://127.0.0.1:8601/", "--display-on-demand"},
         ""},
        {"a mirror without a model",
         {"--mirror", "http://127.0.0.1:8600/"},
         "--mirror: MODEL=URL, not http://127.0.0.1:8600/"},
        {"a mirror of an unknown model", {"--mirror", "xyz=http://127.0.0.1:8600/"}, "--mirror: unknown model xyz"},
        {"a mirror that is no address",
         {"--mirror", "gfs=/tmp/tree"},
         "--mirror: an http:// or https:// address, not /tmp/tree"},
        {"a gfs mirror that is no address",
         {"--gfs-mirror", "aws"},
         "--gfs-mirror: an http:// or https:// address, not aws"},
        {"files url without a value", {"--files-url"}, "--files-url needs a value"},
        {"an empty model id", {"--models", "gfs,,gdps"}, "--models: an empty id in gfs,,gdps"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        auto config = written_config(dir.path(), k.args);
        // A config that was read counts as the empty string, so one comparison catches a missing
        // refusal, an unexpected one and a wrong text, and prints the text that came.
        EXPECT_EQ(config.has_value() ? std::string() : config.error(), k.error);
        if (!config) continue;
        // Without options the server gets no fetching, the three named GFS mirrors, no override
        // and no files address.
        if (k.args.empty()) {
            EXPECT_FALSE(config->fetch);
            EXPECT_EQ(config->gfs_mirrors, (std::vector<std::string>{"aws", "gcs", "azure"}));
            EXPECT_TRUE(config->mirror_overrides.empty());
            EXPECT_EQ(config->files_url, std::nullopt);
            continue;
        }
        EXPECT_TRUE(config->fetch);
        EXPECT_TRUE(config->display_on_demand);
        EXPECT_EQ(config->models, (std::vector<std::string>{"gfs", "ecmwf-ifs"}));
        // The address given takes the place of aws, gcs and azure; it is not added to them.
        EXPECT_EQ(config->gfs_mirrors, (std::vector<std::string>{"http://127.0.0.1:8600/"}));
        // The model was given as ICON-EU and comes back as icon-eu: ids are matched without regard
        // to case and written in their own spelling.
        EXPECT_EQ(config->mirror_overrides, (fetch::MirrorOverrides{{"ecmwf-ifs", "http://127.0.0.1:8600/"},
                                                                    {"icon-eu", "http://127.0.0.1:8602/"}}));
        EXPECT_EQ(config->files_url, "http://127.0.0.1:8601/");
    }
}

// Fetching without --models fetches what the fixture writes: GFS and the models of --with; a
// list given is kept as given, and without --fetch none is written.
TEST(FixtureFetchOptions, ModelsFetchedByDefault) {
    struct Case {
        std::string name;
        std::vector<std::string_view> args;  // after the folder
        std::vector<std::string> models;  // as the server reads them
    };
    // GFS leads the default list even when --with does not name it, and --empty, which writes no
    // run, still leaves it to be fetched. In the last case the wanted list is taken from a default
    // HeadlessConfig, so it follows that default if it changes.
    const std::vector<Case> cases = {
        {"--fetch alone", {"--fetch"}, {"gfs"}},
        {"--fetch with other models", {"--with", "icon-eu,ecmwf-ifs", "--fetch"}, {"gfs", "icon-eu", "ecmwf-ifs"}},
        {"--fetch on an empty fixture", {"--empty", "--fetch"}, {"gfs"}},
        {"--models given", {"--fetch", "--with", "icon-eu", "--models", "gdps"}, {"gdps"}},
        {"no --fetch", {"--with", "icon-eu"}, headless::HeadlessConfig{}.models},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        auto config = written_config(dir.path(), k.args);
        // The list can be compared only if a config was read. ASSERT ends the whole test here, so
        // the cases after a failing one are not run.
        ASSERT_TRUE(config) << config.error();
        EXPECT_EQ(config->models, k.models);
    }
}

}  // namespace
}  // namespace mrv::api::test
