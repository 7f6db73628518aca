// Compression of the API's answers, through a real server: by the client's preference among gzip
// and deflate, never below 32 bytes, never images but SVG, never event streams, never the routes
// added uncompressed (files and the page).
#include <gtest/gtest.h>
#include <zlib.h>

#include "http/compression.hpp"
#include "support/http_client.hpp"
#include "support/test_server.hpp"

namespace mrv::http {
namespace {

using test_support::get;
using test_support::TestServer;

// Unpacks in a single call into 64 KiB, enough for the bodies here, of 4000 bytes at most. A
// longer or damaged one does not reach the end of the stream and gives a text that matches no
// expected body.
std::string inflate_body(const std::string& coded, bool gzip) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header; 15 alone expects the zlib
    // wrapper, which is what HTTP means by deflate.
    inflateInit2(&stream, gzip ? 15 + 16 : 15);
    std::string out(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(coded.data()));
    stream.avail_in = static_cast<uInt>(coded.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return "(not inflated)";
    out.resize(stream.total_out);
    return out;
}

// The type and length are captured by value because the handler is called long after this function
// has returned.
Handler typed(std::string type, std::size_t length) {
    return answer_now([type, length](const Request&) {
        Response r;
        r.headers.set("Content-Type", type);
        r.body = std::string(length, 'a');
        return r;
    });
}

Router routes() {
    Router router;
    router.add(Method::get, "/json/{n}", answer_now([](const Request& request) {
                   Response r;
                   r.headers.set("Content-Type", "application/json");
                   // The path sets the body's length, so /json/31 and /json/32 fall on either side
                   // of the smallest size that is compressed.
                   r.body = std::string(std::stoul(std::string(*request.param("n"))), '1');
                   return r;
               }));
    router.add(Method::get, "/png", typed("image/png", 4000));
    router.add(Method::get, "/svg", typed("image/svg+xml", 4000));
    router.add(Method::get, "/events", typed("text/event-stream", 4000));
    router.add(Method::get, "/grpc", typed("application/grpc", 4000));
    // Type and size would both allow compression here, so only the route's option can keep the
    // answer plain.
    router.add(Method::get, "/file", typed("application/json", 4000), {.compress = false});
    router.fallback(typed("text/html", 4000));
    return router;
}

TEST(Compression, CompressesTheApisLargerAnswers) {
    struct Case {
        const char* name;
        const char* path;
        const char* accept;
        const char* coding;  // empty: sent as it is
    };
    const Case cases[] = {
        {"31 bytes", "/json/31", "gzip", ""},
        {"32 bytes", "/json/32", "gzip", "gzip"},
        {"2000 bytes", "/json/2000", "gzip", "gzip"},
        {"deflate alone", "/json/2000", "deflate", "deflate"},
        {"brotli passed over", "/json/2000", "br, gzip", "gzip"},
        {"brotli alone", "/json/2000", "br", ""},
        {"by preference", "/json/2000", "gzip;q=0.5, deflate;q=0.8", "deflate"},
        {"gzip on a tie", "/json/2000", "deflate, gzip", "gzip"},
        {"q of 0 refuses", "/json/2000", "gzip;q=0", ""},
        {"no Accept-Encoding", "/json/2000", nullptr, ""},
        {"a PNG image", "/png", "gzip", ""},
        {"an SVG image", "/svg", "gzip", "gzip"},
        {"an event stream", "/events", "gzip", ""},
        {"gRPC", "/grpc", "gzip", ""},
        {"a route added uncompressed", "/file", "gzip", ""},
        {"the fallback", "/page", "gzip", ""},
    };
    TestServer server(routes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no header in the list, the request states no preference, which is not the same as
        // sending an empty one.
        std::vector<std::string> headers;
        // curl sends no Accept-Encoding of its own unless asked.
        if (c.accept) headers.push_back(std::string("Accept-Encoding: ") + c.accept);
        const auto answer = get(server.port(), c.path, headers);
        // The same path fetched without Accept-Encoding gives the body that the coded answer must
        // unpack to.
        const auto plain = get(server.port(), c.path);
        EXPECT_EQ(answer.status, 200);
        const std::string coding = c.coding;
        // A missing Content-Encoding header counts as empty, so an answer sent as it is must not
        // name any coding.
        EXPECT_EQ(answer.header("Content-Encoding").value_or(""), coding);
        if (coding.empty()) {
            EXPECT_EQ(answer.body, plain.body);
        } else {
            EXPECT_EQ(inflate_body(answer.body, coding == "gzip"), plain.body);
        }
    }
}

// Coding names and the q parameter are matched without regard to case. The older name x-gzip is
// not taken for gzip, so deflate wins beside it, and a bare * chooses nothing. A quality that is
// not a number rules its coding out, while one as low as 0.001 still accepts it.
TEST(Compression, PrefersByQuality) {
    struct Case {
        const char* accept;
        std::optional<Coding> coding;
    };
    const Case cases[] = {
        {"gzip", Coding::gzip},
        {"x-gzip, deflate", Coding::deflate},
        {"GZIP;Q=1", Coding::gzip},
        {"*", std::nullopt},
        {"gzip;q=abc", std::nullopt},
        {"identity", std::nullopt},
        {"gzip;q=0.001, deflate;q=0", Coding::gzip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accept);
        EXPECT_EQ(preferred_coding(c.accept), c.coding);
    }
}

}  // namespace
}  // namespace mrv::http
