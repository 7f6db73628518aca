/*
 * Asks the program for coast archives over loopback and compares its answers with the bytes a
 * second, scripted server holds. TilesServed writes the archive, starts that host, then starts the
 * program with the host's address in its config; each request then passes from client to program
 * to host and back. The cases follow the two ways an answer travels, held whole or streamed, and
 * what the client sees when the host breaks off. The last test calls relay_tiles directly, with no
 * server in between.
 */
#include "api/files/tile_relay.hpp"

#include <gtest/gtest.h>

#include "api/game_fixture.hpp"
#include "file_host.hpp"

namespace mrv::api::test {
namespace {

// Bytes counting 0 to 250 over and over: a slice shows where it was cut from.
std::string tile_bytes(std::size_t size) {
    // 251 is prime, so the pattern never lines up with power-of-two block sizes: the byte at 16384
    // is 69, not 0, and a slice cut one block off differs.
    std::string tiles(size, '\0');
    for (std::size_t i = 0; i < tiles.size(); ++i) tiles[i] = static_cast<char>(i % 251);
    return tiles;
}

// A loopback file host serving `tiles` as the coast archive.
std::unique_ptr<filehost::FileHost> host_tiles(const fs::path& root, const std::string& tiles,
                                               filehost::Script script) {
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    // The file must lie under map/, because the relay asks the host for /map/NAME although the
    // client asks the program for /tiles/NAME.
    write_bytes(root / "map" / "coast.pmtiles", tiles);
    auto host = filehost::FileHost::start(root, std::move(script));
    // A function that returns a value cannot use ASSERT, so the failure is recorded here and a
    // null host goes back to the caller.
    if (!host) {
        ADD_FAILURE() << host.error().chain();
        return nullptr;
    }
    return std::move(*host);
}

// The program served with its files read from a host that is up before its state is built.
class TilesServed {
public:
    explicit TilesServed(filehost::Script script = {}, std::size_t size = 40'000)
        : tiles_(tile_bytes(size)),
          host_(host_tiles(host_root_.path(), tiles_, std::move(script))),
          served_(kNow, {.runs = false}, [this](ApiConfig& config) {
              // With no host the address stays unset, so building the fixture does not dereference
              // null.
              if (host_) config.files_url = host_->address();
          }) {}
    std::uint16_t port() const { return served_.port(); }
    // Only to be called when the host has started, since host_ is null otherwise.
    const filehost::FileHost& host() const { return *host_; }
    const std::string& tiles() const { return tiles_; }
    fs::path data() const { return served_.data(); }

private:
    // The order of these members matters. They are built from top to bottom, as the host needs the
    // folder and the bytes, and the program needs the host's address. They are destroyed in
    // reverse, so the program ends before the host it reads from.
    TempDir host_root_;
    std::string tiles_;
    std::unique_ptr<filehost::FileHost> host_;
    ServedRouter served_;
};

TEST(TileRelay, RangesRelayedAsBytes) {
    TilesServed served;
    ASSERT_NE(served.port(), 0);
    // Both ends of a range count, so 0-16383 is 16384 bytes. The client offers gzip to show that
    // the answer still comes without a Content-Encoding.
    const auto part = get(served.port(), "/tiles/coast.pmtiles", {"Range: bytes=0-16383", "Accept-Encoding: gzip"});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, served.tiles().substr(0, 16'384));
    EXPECT_EQ(part.header("Accept-Ranges"), "bytes");
    EXPECT_EQ(part.header("Content-Range"), "bytes 0-16383/40000");
    EXPECT_EQ(part.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(part.header("X-Content-Type-Options"), "nosniff");
    EXPECT_FALSE(part.header("Content-Encoding"));
    const auto whole = get(served.port(), "/tiles/coast.pmtiles");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, served.tiles());
    EXPECT_EQ(get(served.port(), "/tiles/coast-gshhg.pmtiles").status, 404) << "the host's own 404";
}

TEST(TileRelay, NamesRefusedWithoutAskingTheHost) {
    TilesServed served;
    // The first name differs from a real archive only in its capital letter, so names are matched
    // by case.
    for (const char* path : {"/tiles/Coast.pmtiles", "/tiles/other.pmtiles"}) {
        SCOPED_TRACE(path);
        const auto answer = get(served.port(), path);
        EXPECT_EQ(answer.status, 404);
        EXPECT_EQ(answer.body, "");
    }
    // The empty log tells this 404 from one the host itself gave.
    EXPECT_TRUE(served.host().log().empty());
}

TEST(TileRelay, AnArchiveCopiedAfterStartIsServedFromDisk) {
    TilesServed served;
    // The program is already running here, so the file must be looked for at each request and not
    // just at start. Its content differs from the host's, which shows where the answer came from.
    write_bytes(served.data() / "map" / "coast.pmtiles", "local-bytes");
    const auto answer = get(served.port(), "/tiles/coast.pmtiles", {"Range: bytes=0-4"});
    EXPECT_EQ(answer.status, 206);
    EXPECT_EQ(answer.body, "local");
    EXPECT_TRUE(served.host().log().empty());
}

// Answers that pass the held size are streamed: the head goes first, the body as it arrives,
// and the connection closes after it.
TEST(TileRelay, LongAnswersStreamed) {
    // 6 MiB is 6291456 bytes, enough for both the whole archive and its 3 MiB range to be
    // streamed.
    constexpr std::size_t kSize = 6u << 20;
    TilesServed served({}, kSize);
    ASSERT_NE(served.port(), 0);
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        long status;
        std::size_t first;
        std::size_t count;
        std::optional<std::string> content_range;
        bool closed;
    };
    const Case cases[] = {
        {"the whole archive", {}, 200, 0, kSize, std::nullopt, true},
        {"a long range",
         {"Range: bytes=1048576-4194303"},
         206,
         1u << 20,
         3u << 20,
         "bytes 1048576-4194303/6291456",
         true},
        {"a short range is held", {"Range: bytes=0-16383"}, 206, 0, 16'384, "bytes 0-16383/6291456", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = get(served.port(), "/tiles/coast.pmtiles", c.headers);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body.size(), c.count);
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of bytes.
        EXPECT_TRUE(answer.body == served.tiles().substr(c.first, c.count)) << "the bytes differ";
        EXPECT_EQ(answer.header("Content-Length"), std::to_string(c.count));
        EXPECT_EQ(answer.header("Content-Range"), c.content_range);
        EXPECT_EQ(answer.header("Content-Type"), "application/octet-stream");
        EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(answer.header("Accept-Ranges"), "bytes");
        // An absent header compares unequal to "close", so a held answer passes with no Connection
        // header at all.
        EXPECT_EQ(answer.header("Connection") == "close", c.closed);
    }
    Call head;
    head.method = "HEAD";
    head.path = "/tiles/coast.pmtiles";
    const auto headed = fetch(served.port(), head);
    EXPECT_EQ(headed.status, 200);
    EXPECT_EQ(headed.header("Content-Length"), std::to_string(kSize));
    EXPECT_EQ(get(served.port(), "/tiles/coast.pmtiles", {"Range: bytes=0-3"}).body, served.tiles().substr(0, 4))
        << "the server still answers after a streamed answer went without its body";
}

// A host that breaks off: a held answer becomes 502, a streamed one ends short of its length on a
// closed connection, which the client sees as a failed transfer.
TEST(TileRelay, AHostBreakingOffMidBody) {
    struct Case {
        const char* name;
        std::size_t size;
        bool streamed;
    };
    // The size alone picks the path: 40000 bytes are held, 6 MiB are streamed.
    for (const Case c : {Case{"held", 40'000, false}, Case{"streamed", 6u << 20, true}}) {
        SCOPED_TRACE(c.name);
        filehost::Script script;
        filehost::PathScript& cut = script["/map/coast.pmtiles"];
        cut.statuses = {200};
        cut.cut = 1'000;
        TilesServed served(std::move(script), c.size);
        ASSERT_NE(served.port(), 0);
        const auto answer = get(served.port(), "/tiles/coast.pmtiles");
        // A streamed answer has sent its 200 and its length before the host breaks off, so only
        // the short body can show the failure. The client helper reports that as status 0 but
        // keeps the headers it read. A held answer has sent nothing yet and can still turn into a
        // 502.
        if (c.streamed) {
            EXPECT_EQ(answer.status, 0) << "the client must not take a cut body for a whole one";
            EXPECT_EQ(answer.header("Content-Length"), std::to_string(c.size));
            // An upper bound only, 6290456 of 6291456 bytes, as less may get through before the
            // connection closes.
            EXPECT_LE(answer.body.size(), c.size - 1'000);
            EXPECT_TRUE(answer.body == served.tiles().substr(0, answer.body.size())) << "the bytes differ";
        } else {
            EXPECT_EQ(answer.status, 502);
            EXPECT_EQ(answer.header("Content-Type"), "text/plain; charset=utf-8");
            EXPECT_TRUE(answer.body.starts_with("reading " + served.host().address() + "map/coast.pmtiles: "))
                << answer.body;
        }
        EXPECT_EQ(get(served.port(), "/tiles/coast.pmtiles", {"Range: bytes=0-3"}).status, 502)
            << "the server still answers: a held break";
    }
}

TEST(TileRelay, HostDownIsABadGateway) {
    const auto relayed = [](const std::optional<std::string>& files_url) {
        http::Response got;
        // The reply has to run before relay_tiles returns, because got is returned right after it.
        relay_tiles(files_url, "coast.pmtiles", std::nullopt,
                    http::Reply([&got](http::Response r) { got = std::move(r); }));
        return got;
    };
    const http::Response answer = relayed("http://127.0.0.1:1/");
    EXPECT_EQ(answer.status, 502);
    EXPECT_EQ(answer.headers.find("Content-Type"), "text/plain; charset=utf-8");
    // A host that cannot be reached gives "asking", while one that fails during the body gives
    // "reading" in the test above.
    EXPECT_TRUE(answer.body.starts_with("asking http://127.0.0.1:1/map/coast.pmtiles: ")) << answer.body;
    // With no host configured there is nothing to relay, which is a 404 and not a gateway error.
    EXPECT_EQ(relayed(std::nullopt).status, 404);
}

}  // namespace
}  // namespace mrv::api::test
