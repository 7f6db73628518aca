#include "app/gzip_inflate.hpp"

#include <limits>

#include <zlib.h>

namespace mrv::app {

Result<std::string> gzip_inflate(std::string_view packed) {
    if (packed.size() > std::numeric_limits<uInt>::max()) return fail("a packed file of {} bytes", packed.size());
    z_stream stream{};
    // 16 + the largest window: a gzip header and trailer around the deflate stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return fail("zlib cannot start inflating");
    // zlib takes its input through a non-const pointer but never writes it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    constexpr std::size_t kChunk = 1 << 20;
    int status = Z_OK;
    while (status == Z_OK) {
        const std::size_t had = out.size();
        out.resize(had + kChunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + had);
        stream.avail_out = static_cast<uInt>(kChunk);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(had + (kChunk - stream.avail_out));
        if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
    }
    const bool ended = status == Z_STREAM_END;
    inflateEnd(&stream);
    if (!ended) return fail("a damaged or cut gzip stream (zlib status {})", status);
    return out;
}

}  // namespace mrv::app
