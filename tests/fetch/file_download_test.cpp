/*
 * Checks the downloader against a real HTTP host on the loopback address, which serves a temporary
 * folder. Tests write files under that folder, and a script makes chosen paths answer with a given
 * status or break off early. They then follow a download through the published digest, the
 * progress reports, the part file and the final target. Failures are compared by their error text
 * and by what is left on disk.
 */
#include "fetch/file_download.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "fetch/loopback.hpp"
#include "fetch/sha256.hpp"
#include "support/temp_dir.hpp"

namespace mrv::fetch {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using mrv::test_support::TempDir;
using namespace std::chrono_literals;

// The folder comes first because ofstream does not create one. Binary mode keeps the bytes equal
// to those that are hashed, and the temporary stream closes at the end of the statement, so the
// text is on disk before a request asks for it.
void write_text(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A file that cannot be opened reads as an empty text.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string digest_of(std::string_view bytes) {
    Sha256 sha;
    sha.update(bytes);
    return sha.hex();
}

// In *client() the returned shared_ptr lives until the end of the full expression, which covers
// the call it is passed to.
std::shared_ptr<const HttpClient> client() { return *api_http_client(30s); }

TEST(FileDownload, AnsweredText) {
    struct Case {
        long status;
        const char* text;
    };
    // The last two rows are codes without a standard reason phrase, which must still give a
    // readable text.
    const Case cases[] = {
        {404, "http://h/x answered 404 Not Found"},
        {503, "http://h/x answered 503 Service Unavailable"},
        {418, "http://h/x answered 418 I'm a teapot"},
        {299, "http://h/x answered 299 <unknown status code>"},
        {599, "http://h/x answered 599 <unknown status code>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(answered_text("http://h/x", c.status), c.text);
    }
}

TEST(FileDownload, Sha256OfKnownTexts) {
    EXPECT_EQ(digest_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Feeding "a" and then "bc" must give the digest of "abc", so state has to carry over between
    // updates.
    Sha256 pieces;
    pieces.update(std::string_view("a"));
    pieces.update(std::string_view("bc"));
    EXPECT_EQ(pieces.hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(FileDownload, PublishedDigests) {
    TempDir root;
    auto host = start_host(root.path(), statuses("/broken.sha256", {500}));
    const std::string hex = digest_of("land");
    std::string upper = hex;
    // The cast matters because toupper is undefined for negative char values. The row using this
    // text expects the lower-case hex back.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::optional<std::string> body;  // none: not on the host
        std::string file = "d.sha256";
        // With an empty error, nullopt here means success without a digest: a 404 says that none
        // is published, while a 500 is an error.
        std::optional<std::string> digest;  // the result
        std::string error;  // else the error, the address standing for "{}"
    };
    const Case cases[] = {
        {"capitals, two blanks and a file name", upper + "  land-f.bin\n", "d.sha256", hex, ""},
        {"leading white space, a no-break space after", "\n\t " + hex + "\u00a0land-f.bin", "d.sha256", hex, ""},
        {"alone", hex, "d.sha256", hex, ""},
        {"63 digits", hex.substr(1) + "  land-f.bin\n", "d.sha256", std::nullopt, "{} holds no SHA-256"},
        {"65 digits", hex + "0", "d.sha256", std::nullopt, "{} holds no SHA-256"},
        {"not hexadecimal", std::string(64, 'g'), "d.sha256", std::nullopt, "{} holds no SHA-256"},
        {"empty", "", "d.sha256", std::nullopt, "{} holds no SHA-256"},
        {"404: none", std::nullopt, "missing.sha256", std::nullopt, ""},
        {"500", "x", "broken.sha256", std::nullopt, "{} answered 500 Internal Server Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Most rows share d.sha256, so each writes its own body just before asking. The 500 row
        // writes one too, so its failure comes from the scripted status and not from an absent
        // file.
        if (c.body) write_text(root.path() / c.file, *c.body);
        const std::string address = host->address() + c.file;
        auto got = fetch_sha256(*client(), address);
        if (!c.error.empty()) {
            ASSERT_FALSE(got.has_value());
            std::string expected = c.error;
            // A non-empty error must contain "{}"; otherwise find gives npos and replace throws.
            expected.replace(expected.find("{}"), 2, address);
            EXPECT_EQ(got.error().chain(), expected);
            continue;
        }
        ASSERT_TRUE(got.has_value()) << got.error().chain();
        EXPECT_EQ(*got, c.digest);
    }
    {
        SCOPED_TRACE("nothing listening");
        const std::string address = "http://127.0.0.1:1/d.sha256";
        auto got = fetch_sha256(*client(), address);
        ASSERT_FALSE(got.has_value());
        // Only the start is compared, since the rest describes the connection failure in words
        // that are not fixed here.
        EXPECT_TRUE(got.error().chain().starts_with("asking " + address + ": ")) << got.error().chain();
    }
}

TEST(FileDownload, StreamedCheckedAndMovedIntoPlace) {
    TempDir root;
    TempDir data;
    const std::string body(3'000'000, 'L');
    write_text(root.path() / "land" / "land-f.bin", body);
    write_text(root.path() / "short.bin", std::string(1000, 's'));
    filehost::Script script;
    // The host withholds the last 400 of the 1000 bytes, which gives the "600 bytes of 1000"
    // expected below.
    script["/short.bin"].cut = 400;
    script["/teapot.bin"].statuses = {418};
    auto host = start_host(root.path(), script);
    const std::string right = digest_of(body);
    const std::string wrong(64, '0');

    struct Case {
        const char* name;
        std::string file;  // on the host
        std::optional<std::string> digest;
        std::string error;  // empty: downloaded; "{}" stands for the address
    };
    const Case cases[] = {
        {"checked", "land/land-f.bin", right, ""},
        {"unchecked", "land/land-f.bin", std::nullopt, ""},
        {"another digest", "land/land-f.bin", wrong, "{}: its SHA-256 is " + right + ", the storage says " + wrong},
        {"cut short of its Content-Length", "short.bin", std::nullopt, "{}: 600 bytes of 1000"},
        {"404", "absent.bin", std::nullopt, "{} answered 404 Not Found"},
        {"418", "teapot.bin", std::nullopt, "{} answered 418 I'm a teapot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name gives each row a folder of its own, so a file from an earlier row cannot
        // satisfy or spoil the checks on the target. None of these folders exist yet, so the
        // download has to create them.
        const fs::path target = data.path() / c.name / "land" / "land-f.bin";
        const std::string address = host->address() + c.file;
        std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> progress;
        auto got = download_file(*client(), address, target, c.digest,
                                 [&](std::uint64_t bytes, std::optional<std::uint64_t> announced) {
                                     progress.emplace_back(bytes, announced);
                                 });
        // Holds for success and failure alike: the part file is either moved to the target or
        // removed.
        EXPECT_FALSE(fs::exists(part_path(target)));
        if (!c.error.empty()) {
            ASSERT_FALSE(got.has_value());
            std::string expected = c.error;
            expected.replace(expected.find("{}"), 2, address);
            EXPECT_EQ(got.error().chain(), expected);
            EXPECT_FALSE(fs::exists(target));
            continue;
        }
        ASSERT_TRUE(got.has_value()) << got.error().chain();
        EXPECT_EQ(*got, body.size());
        EXPECT_EQ(read_text(target), body);
        ASSERT_FALSE(progress.empty());
        // Reports are running totals, not sizes of single pieces: the last one equals the full
        // body, and each must exceed the one before.
        EXPECT_EQ(progress.back().first, body.size());
        EXPECT_EQ(progress.back().second, std::optional<std::uint64_t>(body.size()));
        for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].first, progress[i - 1].first);
    }
}

TEST(FileDownload, ReplacesAnOlderFileOnlyWhenTheNewOneHolds) {
    TempDir root;
    TempDir data;
    write_text(root.path() / "f.bin", "new bytes");
    auto host = start_host(root.path());
    const fs::path target = data.path() / "f.bin";
    write_text(target, "old bytes");
    // A well-formed digest that does not match makes the download fail after the bytes have
    // arrived, and the older file must survive that. The empty last argument shows that progress
    // reporting is optional.
    auto refused = download_file(*client(), host->address() + "f.bin", target, std::string(64, 'a'), {});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(read_text(target), "old bytes");
    auto replaced = download_file(*client(), host->address() + "f.bin", target, digest_of("new bytes"), {});
    ASSERT_TRUE(replaced.has_value()) << replaced.error().chain();
    EXPECT_EQ(read_text(target), "new bytes");
}

// A plain file stands where the target's parent folder should be, so creating the folder fails.
// The error names that folder, not the target, and the system's own wording after it is left
// unchecked.
TEST(FileDownload, FolderThatCannotBeMade) {
    TempDir root;
    TempDir data;
    write_text(root.path() / "f.bin", "bytes");
    write_text(data.path() / "blocker", "a file where the folder should be");
    auto host = start_host(root.path());
    const fs::path target = data.path() / "blocker" / "f.bin";
    auto got = download_file(*client(), host->address() + "f.bin", target, std::nullopt, {});
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().chain().starts_with("creating " + (data.path() / "blocker").string() + ": "))
        << got.error().chain();
}

}  // namespace
}  // namespace mrv::fetch
