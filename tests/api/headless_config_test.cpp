// The headless server's configuration file: the loopback mirrors tests fetch from.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "headless_config.hpp"
#include "state_fixture.hpp"

namespace mrv::api::test {
namespace {

// Each case writes a file, reads it back and expects either the map of overrides or a refusal that
// names the key.
TEST(HeadlessConfig, MirrorOverrides) {
    struct Case {
        std::string name;
        std::string extra;  // keys after data_dir and rules_dir
        std::optional<fetch::MirrorOverrides> read;  // none: refused
        std::string message;  // part of the refusal
    };
    // A missing key and an empty object both mean no overrides. Otherwise the value must be an
    // object from model to address text; a number or a list is refused.
    const std::vector<Case> cases = {
        {"absent", "", fetch::MirrorOverrides{}, ""},
        {"empty", R"(,"mirror_overrides":{})", fetch::MirrorOverrides{}, ""},
        {"two models", R"(,"mirror_overrides":{"gfs":"http://127.0.0.1:8001/","icon-eu":"http://127.0.0.1:8002/"})",
         fetch::MirrorOverrides{{"gfs", "http://127.0.0.1:8001/"}, {"icon-eu", "http://127.0.0.1:8002/"}}, ""},
        {"a number for an address", R"(,"mirror_overrides":{"gfs":8001})", std::nullopt, "mirror_overrides"},
        {"a list", R"(,"mirror_overrides":["http://127.0.0.1:8001/"])", std::nullopt, "mirror_overrides"},
    };
    TempDir dir;
    const fs::path path = dir.path() / "headless.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixed part leaves its object open, so `extra` begins with a comma and the brace is
        // added last. Each case overwrites the same file.
        write_bytes(path, R"({"data_dir":"data","rules_dir":"rules")" + c.extra + "}");
        auto config = headless::read_headless_config(path);
        if (c.read) {
            EXPECT_TRUE(config.has_value()) << config.error().chain();
            if (config) {
                EXPECT_EQ(config->mirror_overrides, *c.read);
            }
        } else {
            // Must stop here when the reading succeeds, since there is then no error to take the
            // message from.
            ASSERT_FALSE(config.has_value());
            EXPECT_NE(config.error().chain().find(c.message), std::string::npos) << config.error().chain();
        }
    }
}

}  // namespace
}  // namespace mrv::api::test
