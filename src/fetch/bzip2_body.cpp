#include "fetch/bzip2_body.hpp"

#include <bzlib.h>
#include <limits>

namespace mrv::fetch {
namespace {

const char* bz_text(int code) {
    switch (code) {
        case BZ_DATA_ERROR: return "data integrity error";
        case BZ_DATA_ERROR_MAGIC: return "bad magic number (not a bzip2 stream)";
        case BZ_MEM_ERROR: return "out of memory";
        case BZ_PARAM_ERROR: return "bad parameters";
        case BZ_UNEXPECTED_EOF: return "the stream ends too early";
        default: return "decoder error";
    }
}

}  // namespace

Result<std::vector<std::uint8_t>> bunzip2(std::span<const std::uint8_t> compressed, std::uint64_t max_output) {
    std::vector<std::uint8_t> out;
    std::size_t consumed = 0;
    if (compressed.empty()) return fail("{}", bz_text(BZ_UNEXPECTED_EOF));
    while (consumed < compressed.size()) {
        bz_stream stream{};
        int code = BZ2_bzDecompressInit(&stream, 0, 0);
        if (code != BZ_OK) return fail("{}", bz_text(code));
        const std::size_t chunk_in =
            std::min<std::size_t>(compressed.size() - consumed, std::numeric_limits<unsigned>::max());
        stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(compressed.data() + consumed));
        stream.avail_in = static_cast<unsigned>(chunk_in);
        do {
            if (out.size() >= max_output) {
                BZ2_bzDecompressEnd(&stream);
                return fail("decompressed data exceeds {} bytes", max_output);
            }
            const std::size_t room = std::min<std::size_t>(1 << 20, max_output - out.size());
            const std::size_t before = out.size();
            out.resize(before + room);
            stream.next_out = reinterpret_cast<char*>(out.data() + before);
            stream.avail_out = static_cast<unsigned>(room);
            code = BZ2_bzDecompress(&stream);
            out.resize(before + room - stream.avail_out);
            if (code != BZ_OK && code != BZ_STREAM_END) {
                BZ2_bzDecompressEnd(&stream);
                return fail("{}", bz_text(code));
            }
            if (code == BZ_OK && stream.avail_in == 0 && stream.avail_out != 0) {
                BZ2_bzDecompressEnd(&stream);
                return fail("{}", bz_text(BZ_UNEXPECTED_EOF));
            }
        } while (code != BZ_STREAM_END);
        consumed += chunk_in - stream.avail_in;
        BZ2_bzDecompressEnd(&stream);
    }
    return out;
}

}  // namespace mrv::fetch
