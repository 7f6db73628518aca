#include "api/tile_relay.hpp"

#include <gtest/gtest.h>

#include "api/game_fixture.hpp"
#include "file_host.hpp"

namespace mrv::api::test {
namespace {

class TilesServed {
public:
    explicit TilesServed(filehost::Script script = {}) {
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        std::string tiles(40'000, '\0');
        for (std::size_t i = 0; i < tiles.size(); ++i) tiles[i] = static_cast<char>(i % 251);
        tiles_ = tiles;
        write_bytes(host_root_.path() / "map" / "coast.pmtiles", tiles);
        auto host = filehost::FileHost::start(host_root_.path(), std::move(script));
        if (!host) {
            ADD_FAILURE() << host.error().chain();
            return;
        }
        host_ = std::move(*host);
        ApiConfig config = base_config(dir_.path());
        config.files_url = host_->address();
        auto built = build_state(config, UtcClock::starting_at(kNow));
        if (!built) {
            ADD_FAILURE() << built.error().chain();
            return;
        }
        auto router = build_router(built->state, std::nullopt);
        if (!router) return;
        server_ = std::make_unique<TestServer>(std::move(*router));
    }
    std::uint16_t port() const { return server_ ? server_->port() : 0; }
    const filehost::FileHost& host() const { return *host_; }
    const std::string& tiles() const { return tiles_; }
    fs::path data() const { return dir_.path() / "data"; }

private:
    TempDir host_root_;
    TempDir dir_;
    std::string tiles_;
    std::unique_ptr<filehost::FileHost> host_;
    std::unique_ptr<TestServer> server_;
};

TEST(TileRelay, RangesRelayedAsBytes) {
    TilesServed served;
    ASSERT_NE(served.port(), 0);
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
    for (const char* path : {"/tiles/Coast.pmtiles", "/tiles/other.pmtiles"}) {
        SCOPED_TRACE(path);
        const auto answer = get(served.port(), path);
        EXPECT_EQ(answer.status, 404);
        EXPECT_EQ(answer.body, "");
    }
    EXPECT_TRUE(served.host().log().empty());
}

TEST(TileRelay, AnArchiveCopiedAfterStartIsServedFromDisk) {
    TilesServed served;
    write_bytes(served.data() / "map" / "coast.pmtiles", "local-bytes");
    const auto answer = get(served.port(), "/tiles/coast.pmtiles", {"Range: bytes=0-4"});
    EXPECT_EQ(answer.status, 206);
    EXPECT_EQ(answer.body, "local");
    EXPECT_TRUE(served.host().log().empty());
}

TEST(TileRelay, HostDownIsABadGateway) {
    const Response answer = relay_tiles("http://127.0.0.1:1/", "coast.pmtiles", std::nullopt);
    EXPECT_EQ(answer.status, 502);
    EXPECT_EQ(answer.headers.find("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_TRUE(answer.body.starts_with("asking http://127.0.0.1:1/map/coast.pmtiles: ")) << answer.body;
    EXPECT_EQ(relay_tiles(std::nullopt, "coast.pmtiles", std::nullopt).status, 404);
}

}  // namespace
}  // namespace mrv::api::test
