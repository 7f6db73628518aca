#include "fetch/bzip2_body.hpp"

#include <bzlib.h>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <vector>

namespace mrv::fetch {
namespace {

constexpr std::size_t kFirstStep = std::size_t(4) << 10;
constexpr std::size_t kLargestStep = std::size_t(1) << 20;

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

// bzip2 asks for its state and a work array of up to 3.6 MB for every stream; each thread keeps
// the blocks of its last stream for its next one, so that a run of bodies does not fault fresh
// pages in for every one of them.
class BlockCache {
public:
    ~BlockCache() {
        for (Header* block : free_) std::free(block);
    }
    void* take(std::size_t bytes) {
        for (std::size_t i = 0; i < free_.size(); ++i) {
            if (free_[i]->bytes == bytes) {
                Header* block = free_[i];
                free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
                return block + 1;
            }
        }
        auto* block = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
        if (!block) return nullptr;
        block->bytes = bytes;
        return block + 1;
    }
    void give(void* data) {
        if (!data) return;
        Header* block = static_cast<Header*>(data) - 1;
        if (free_.size() == kKept) {
            std::free(free_.front());
            free_.erase(free_.begin());
        }
        free_.push_back(block);
    }

private:
    struct alignas(std::max_align_t) Header {
        std::size_t bytes;
    };
    static constexpr std::size_t kKept = 4;
    std::vector<Header*> free_;
};

thread_local BlockCache block_cache;

void* take_block(void*, int items, int size) {
    if (items < 0 || size < 0) return nullptr;
    return block_cache.take(std::size_t(items) * std::size_t(size));
}

void give_block(void*, void* data) { block_cache.give(data); }

}  // namespace

Result<std::vector<std::uint8_t>> bunzip2(std::span<const std::uint8_t> compressed, std::uint64_t max_output) {
    std::vector<std::uint8_t> out;
    std::size_t consumed = 0;
    if (compressed.empty()) return fail("{}", bz_text(BZ_UNEXPECTED_EOF));
    // The output grows from a few times the input: a body that is not bzip2 at all, or a short
    // one, never pays for a megabyte of zeroed output it does not use.
    std::size_t step = std::clamp<std::size_t>(compressed.size() * 4, kFirstStep, kLargestStep);
    while (consumed < compressed.size()) {
        bz_stream stream{};
        stream.bzalloc = &take_block;
        stream.bzfree = &give_block;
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
            const std::size_t room = std::min<std::size_t>(step, max_output - out.size());
            step = std::min(step * 2, kLargestStep);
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
