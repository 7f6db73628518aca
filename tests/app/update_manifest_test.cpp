// The manifest's address, its reading, and the order of semantic versions.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/update_manifest.hpp"

namespace mrv::app {
namespace {

TEST(UpdateManifest, Address) {
    struct Case {
        std::string channel, url, expected;
    };
    const std::vector<Case> cases = {
        {"stable", "", "https://files.marovane.example/app/stable/latest.json"},
        {"beta", "", "https://files.marovane.example/app/beta/latest.json"},
        {"stable", " \t\n", "https://files.marovane.example/app/stable/latest.json"},
        {"beta", "  https://example.org/m.json \n", "https://example.org/m.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(manifest_address(c.channel, c.url), c.expected);
    }
}

TEST(UpdateManifest, Placeholders) {
    // With no installer set, `{{bundle_type}}` becomes "unknown" and `platform_keys` has no
    // installer key to offer.
    const Platform platform{.target = "linux", .arch = "x86_64", .installer = std::nullopt};
    // Values are percent-encoded as they go in, so the "+" of version 1.3.2+b.1 arrives as "%2B"
    // and cannot be read as a space in a query.
    EXPECT_EQ(
        expand_placeholders("https://h/{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}", "1.3.2+b.1", platform),
        "https://h/linux/x86_64/unknown/1.3.2%2Bb.1");
    // Braces that are already percent-encoded count as placeholders too, as "%7B%7Btarget%7D%7D"
    // does here.
    EXPECT_EQ(expand_placeholders("https://h/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D", "1.3.2", platform),
              "https://h/linux-x86_64");
    EXPECT_EQ(platform_keys(platform), std::vector<std::string>{"linux-x86_64"});
    // Order matters: the key that names the installer comes before the plain one, so a package
    // made for that installer is preferred.
    EXPECT_EQ(platform_keys({.target = "windows", .arch = "x86_64", .installer = "nsis"}),
              (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
}

// The list must stay in strictly ascending order, since neighbours are compared with `<`. Numeric
// parts compare as numbers, not text (beta.2 before beta.11, 1.3.3 before 1.10.0), and a
// pre-release comes before its release.
TEST(UpdateManifest, SemanticOrder) {
    const std::vector<std::string> ascending = {
        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
        "1.0.0",       "1.3.2",         "1.3.3-rc.1",       "1.3.3",      "1.10.0"};
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        SCOPED_TRACE(ascending[i]);
        auto a = parse_semantic_version(ascending[i]);
        auto b = parse_semantic_version(ascending[i + 1]);
        ASSERT_TRUE(a && b);
        EXPECT_LT(*a, *b);
    }
    // Build metadata takes no part in equality, yet `text()` still gives it back.
    EXPECT_EQ(*parse_semantic_version("1.3.3+build.7"), *parse_semantic_version("1.3.3"));
    EXPECT_EQ(parse_semantic_version("1.3.3-rc.1+b.2")->text(), "1.3.3-rc.1+b.2");
    // In turn: a part missing, a part that is no number, a leading zero, an empty pre-release, a
    // leading zero in a numeric pre-release part, empty text, and a "v" in front.
    for (const char* bad : {"1.3", "1.3.x", "01.3.3", "1.3.3-", "1.3.3-01", "", "v1.3.3"}) {
        EXPECT_FALSE(parse_semantic_version(bad)) << bad;
    }
}

// `read_manifest` has three outcomes: an error, success without a record when nothing newer is
// announced, and success with the record. A case with a null `version` and an empty `error`
// expects the second.
TEST(UpdateManifest, Reading) {
    const auto current = *parse_semantic_version("1.3.2");
    const std::vector<std::string> keys = {"linux-x86_64"};
    // This is a bare member without outer braces, so each case can join it to its own members and
    // close the object itself.
    const std::string linux_entry = R"("platforms":{"linux-x86_64":{"url":"https://h/p.tar.gz","signature":"sig"}})";
    struct Case {
        std::string name, body;
        std::optional<std::string> version;  // the update found, if any
        std::string error;  // the error's text, when one is expected
    };
    // Error positions depend on the exact text of the body: in `{"version":"1.3.3","notes":5,` the
    // 5 is the 28th character, hence "column 28". The entry without signature announces 1.3.2, the
    // running version, and still fails, so the platform entry is checked even when there is no
    // update to offer.
    const std::vector<Case> cases = {
        {"newer", R"({"version":"1.3.3","notes":"n","pub_date":"2026-12-01T10:00:00Z",)" + linux_entry + "}", "1.3.3",
         ""},
        {"newer by name", R"({"name":"1.3.3",)" + linux_entry + "}", "1.3.3", ""},
        {"the same version", R"({"version":"1.3.2",)" + linux_entry + "}", std::nullopt, ""},
        {"older", R"({"version":"1.2.9",)" + linux_entry + "}", std::nullopt, ""},
        {"a pre-release of the running version is older", R"({"version":"1.3.2-rc.1",)" + linux_entry + "}",
         std::nullopt, ""},
        {"top-level address", R"({"version":"1.3.3","url":"https://h/p","signature":"s","other":1})", "1.3.3", ""},
        {"not JSON", "<html>", std::nullopt, "expected value at line 1 column 1"},
        {"no version", "{" + linux_entry + "}", std::nullopt, "missing field `version`"},
        {"a version not semantic", R"({"version":"1.4",)" + linux_entry + "}", std::nullopt,
         "`1.4` is not a semantic version: expected major.minor.patch"},
        {"a key of the wrong type", R"({"version":"1.3.3","notes":5,)" + linux_entry + "}", std::nullopt,
         "invalid type: integer `5`, expected a string at line 1 column 28"},
        {"a bad pub_date", R"({"version":"1.3.3","pub_date":"yesterday",)" + linux_entry + "}", std::nullopt,
         "invalid value for `pub_date`: input contains invalid characters"},
        {"no entry for linux", R"({"version":"1.3.3","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
         std::nullopt,
         "None of the fallback platforms `[\"linux-x86_64\"]` were found in the response `platforms` object"},
        {"an entry without signature", R"({"version":"1.3.2","platforms":{"linux-x86_64":{"url":"u"}}})", std::nullopt,
         "None of the fallback platforms `[\"linux-x86_64\"]` were found in the response `platforms` object"},
        {"no url", R"({"version":"1.3.3","signature":"s"})", std::nullopt,
         "the `url` field was not set on the updater response"},
        {"no signature", R"({"version":"1.3.3","url":"u"})", std::nullopt,
         "the `signature` field was not set on the updater response"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_manifest(c.body, current, keys);
        if (!c.error.empty()) {
            // The assertion also guards the next line, because `error()` may be read only when
            // there is no value.
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().chain(), c.error);
            continue;
        }
        ASSERT_TRUE(read) << read.error().chain();
        const std::optional<UpdateRecord>& found = *read;
        ASSERT_EQ(found.has_value(), c.version.has_value());
        if (c.version && found) {
            EXPECT_EQ(found->summary.version, *c.version);
        }
    }
}

// The date goes through as text: its fraction and its +02:00 offset stay, with no conversion to
// UTC. Expecting 08:00Z here would be wrong, although it is the same moment.
TEST(UpdateManifest, SummaryKeepsTheDateAsWritten) {
    const auto current = *parse_semantic_version("1.3.2");
    auto read =
        read_manifest(R"({"version":"1.3.3","notes":"Faster","pub_date":"2026-12-01T10:00:00.5+02:00",)"
                      R"("platforms":{"linux-x86_64":{"url":"https://h/marovane-1.3.3.tar.gz","signature":"sig"}}})",
                      current, {"linux-x86_64"});
    ASSERT_TRUE(read);
    const std::optional<UpdateRecord>& found = *read;
    ASSERT_TRUE(found.has_value());
    const UpdateRecord update = found.value_or(UpdateRecord{});
    EXPECT_EQ(update.summary.date, "2026-12-01T10:00:00.5+02:00");
    EXPECT_EQ(update.summary.notes, "Faster");
    EXPECT_EQ(update.url, "https://h/marovane-1.3.3.tar.gz");
    EXPECT_EQ(update.signature, "sig");
    // The record also carries the parsed manifest, from which members can still be read by name.
    EXPECT_EQ(update.manifest["version"], "1.3.3");
}

}  // namespace
}  // namespace mrv::app
