// Verifying update packages: signatures made by the minisign tool itself and by the tests' own
// signer, the key check, alterations, and the signed version.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/minisign_verify.hpp"
#include "update_fixture.hpp"

namespace mrv::app {
namespace {

namespace fs = std::filesystem;
using update_test::test_key;
using update_test::to_base64;

// Checks which update signatures verify_minisign accepts and the exact error it gives for the
// others. A signature made by the minisign tool must verify first; then a table signed with the
// fixture's keys varies the key, package, comment and version, and compares whole error chains.
// The last test reads the key file in the source tree instead of verifying anything. bytes_of
// lends a string's bytes without copying them, so the string must outlive the call that uses the
// span.
std::span<const unsigned char> bytes_of(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Shared by two rows of the table below: a comment with no version field, and one where the text
// "version:" only ends a longer field name.
constexpr std::string_view kNoVersion =
    "The update signature does not specify the version it was signed for, which `requireSignedVersion` requires. "
    "Re-sign and re-publish this release, or disable `requireSignedVersion`.";

TEST(MinisignVerify, SignedByTheMinisignTool) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path dir = fs::temp_directory_path() / fmt::format("mrv-minisign-{}", ::getpid());
    fs::create_directories(dir);
    const std::string package = "a package\n" + std::string(10000, 'x');
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the tool reads the file.
    std::ofstream(dir / "p.tar.gz", std::ios::binary) << package;
    // The tool prehashes ("ED") by default.
    const std::string command =
        fmt::format("{} -S -s '{}' -m '{}' -t 'timestamp:1 version:1.3.3' >/dev/null 2>&1", update_test::kMinisign,
                    update_test::kTestSecretKeyPath, (dir / "p.tar.gz").string());
    // Without a signature file the rest has nothing to check, so a failed run of the tool ends the
    // test here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "p.tar.gz.minisig");
    const std::string signature((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    // The whole key file, both lines. Its length varies: minisign writes the key id in its comment
    // without leading zeros.
    const std::string key = to_base64(update_test::kTestPublicKeyFile);
    // Padded Base64 writes 4 characters for every 3 bytes begun: 100 bytes would give 4 * (102 /
    // 3) = 136.
    EXPECT_EQ(key.size(), 4 * ((update_test::kTestPublicKeyFile.size() + 2) / 3));

    EXPECT_TRUE(verify_minisign(bytes_of(package), signature, key, "1.3.3"));
    EXPECT_TRUE(verify_minisign(bytes_of(package), to_base64(signature), key, "1.3.3"));
    EXPECT_TRUE(verify_minisign(bytes_of(package), signature, key, std::nullopt));
    auto altered = package;
    // Turns "a package" into "a pXckage". The length stays the same, so only a check of the
    // content can notice it.
    altered[3] = 'X';
    EXPECT_FALSE(verify_minisign(bytes_of(altered), signature, key, "1.3.3"));
}

TEST(MinisignVerify, Cases) {
    const auto key = test_key();
    const auto stranger = update_test::other_key();
    const std::string trusted_key = key.public_key_base64();
    const std::string package(4096, 'p');
    struct Case {
        std::string name;
        std::string signature;
        std::string package;
        std::optional<std::string> version;
        std::string error;  // empty: verifies
    };
    // The comment is edited after signing, with text of the same 13 characters. Its row asks for
    // 1.3.4, the version the edited comment names, so a version mismatch cannot be what refuses
    // it: the global signature has to.
    std::string forged_comment = key.sign(package, "version:1.3.3");
    forged_comment.replace(forged_comment.find("version:1.3.3"), 13, "version:1.3.4");
    const std::vector<Case> cases = {
        {"prehashed", key.sign(package, "timestamp:5\tversion:1.3.3 file:p"), package, "1.3.3", ""},
        {"over the bytes", key.sign(package, "version:1.3.3", false), package, "1.3.3", ""},
        {"its Base64", to_base64(key.sign(package, "version:1.3.3")), package, "1.3.3", ""},
        {"no version asked", key.sign(package, "timestamp:5"), package, std::nullopt, ""},
        {"no version", key.sign(package, "timestamp:5 file:p"), package, "1.3.3", std::string(kNoVersion)},
        {"a version only inside a field", key.sign(package, "xversion:1.3.3"), package, "1.3.3",
         std::string(kNoVersion)},
        {"another version", key.sign(package, "version:1.3.4"), package, "1.3.3",
         "The update was signed for version 1.3.4 but the update endpoint announced version 1.3.3. The endpoint "
         "response may have been tampered with to force installing a different release."},
        {"another key", stranger.sign(package, "version:1.3.3"), package, "1.3.3",
         "the update was signed with another key than this program trusts"},
        {"altered", key.sign(package, "version:1.3.3"), package + "!", "1.3.3",
         "the update's signature does not match the downloaded package"},
        {"a trusted comment changed", forged_comment, package, "1.3.4",
         "the update signature's trusted comment does not match its global signature"},
        {"not a signature", "hello", package, "1.3.3",
         "the update signature is neither a minisign signature nor its Base64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto verified = verify_minisign(bytes_of(c.package), c.signature, trusted_key, c.version);
        if (c.error.empty()) {
            EXPECT_TRUE(verified) << verified.error().chain();
        } else {
            // Stops the test on an unexpected success, since the next line reads an error that
            // would not be there.
            ASSERT_FALSE(verified);
            EXPECT_EQ(verified.error().chain(), c.error);
        }
    }
}

// If the key file cannot be opened, the text is empty and the check of its first words fails.
TEST(MinisignVerify, TheReleaseKeyIsAPublicKeyOnly) {
    std::ifstream in(fs::path(MRV_SOURCE_DIR) / "packaging/update-key.pub");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(text.starts_with("untrusted comment: minisign public key "));
    // 152 characters are 38 groups of 4, so the file has 112 to 114 bytes; a file with more in it
    // would fail.
    EXPECT_EQ(to_base64(text).size(), 152U);
    EXPECT_FALSE(fs::exists(fs::path(MRV_SOURCE_DIR) / "packaging/update-key.key"));
}

}  // namespace
}  // namespace mrv::app
