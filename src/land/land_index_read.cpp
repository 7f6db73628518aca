// Reading a land index file. The file is downloaded, so everything that later locates memory
// is checked here: the section lengths (with checked arithmetic), the coast cells against the
// grid, the edge references, the sub-cell ranges and each coast cell's run of edged sub-cells.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "base/utf8.hpp"
#include "land/land_format.hpp"
#include "land/land_index.hpp"

namespace mrv::land {
namespace {

namespace lf = land_format;

// Reads in chunks until a short count, which means either the end of the file or an error. The
// handle closes itself on every return. Errors leave here without the path, which LandIndex::read
// adds.
Result<std::string> read_whole_file(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return fail(Error(std::generic_category().message(errno)));
    std::string bytes;
    // Bounded by the bytes read, not by the size the file reports (a sparse or growing file, a
    // pipe); one byte past the bound tells a file that holds too much.
    const std::uint64_t limit = lf::kMaxFileBytes + 1;
    std::error_code size_error;
    // The reported size only helps: it turns down an oversized file early and sizes the buffer.
    // When it can't be had, as with a pipe, the loop's own bound does the work.
    const auto size = std::filesystem::file_size(path, size_error);
    if (!size_error && size > lf::kMaxFileBytes) {
        return fail("the file holds {} bytes, more than the {} MiB a land index may hold", size,
                    lf::kMaxFileBytes >> 20);
    }
    try {
        if (!size_error) bytes.reserve(std::size_t(size));
        char chunk[1 << 16];
        while (bytes.size() < limit) {
            // The last request shrinks to what is left, so the string never grows past
            // kMaxFileBytes + 1 bytes.
            const std::size_t want = std::size_t(std::min<std::uint64_t>(sizeof chunk, limit - bytes.size()));
            std::size_t got = std::fread(chunk, 1, want, file.get());
            bytes.append(chunk, got);
            if (got < want) break;
        }
    } catch (const std::bad_alloc&) {
        return fail("out of memory after reading {} bytes", bytes.size());
    }
    // A failed read ends the loop just as the end of the file does. Without this test the bytes
    // read so far would be returned as a whole file.
    if (std::ferror(file.get())) return fail(Error(std::generic_category().message(errno)));
    if (bytes.size() > lf::kMaxFileBytes) {
        return fail("the file holds more than the {} MiB a land index may hold", lf::kMaxFileBytes >> 20);
    }
    return bytes;
}

// A little-endian reader over the file's bytes; callers check lengths first.
struct Bytes {
    // Borrowed from the string held by LandIndex::read, so it is valid only while that string
    // lives and stays unchanged.
    const unsigned char* p;

    template <class T>
    T at(std::size_t offset) const {
        // Copied rather than read through a cast pointer: the source and closures texts may have
        // any length, so the numbers after them can start at unaligned addresses.
        T v;
        std::memcpy(&v, p + offset, sizeof v);
        if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
        return v;
    }
};

// On a little-endian machine the file's bytes already are the array. The copy is skipped for a
// count of zero because an empty vector's data pointer may be null, which memcpy does not accept.
std::vector<std::uint32_t> u32_array(Bytes b, std::size_t offset, std::size_t count) {
    std::vector<std::uint32_t> out(count);
    if constexpr (std::endian::native == std::endian::little) {
        if (count > 0) std::memcpy(out.data(), b.p + offset, 4 * count);
    } else {
        for (std::size_t i = 0; i < count; ++i) out[i] = b.at<std::uint32_t>(offset + 4 * i);
    }
    return out;
}

// a + b × c, or nothing on overflow.
std::optional<std::uint64_t> add_product(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    // Plain arithmetic would wrap: 2^62 entries of 4 bytes come to 2^64, which would turn into 0
    // and pass for an empty section.
    std::uint64_t product = 0, sum = 0;
    if (__builtin_mul_overflow(b, c, &product) || __builtin_add_overflow(a, product, &sum)) return std::nullopt;
    return sum;
}

// Where the text stops being UTF-8, if it does.
std::optional<std::size_t> first_non_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        // A length of zero marks an undecodable sequence; returning on it also keeps the loop from
        // standing still.
        std::size_t length = decode_utf8_at(text, at).length;
        if (length == 0) return at;
        at += length;
    }
    return std::nullopt;
}

// Eight consecutive 64-bit numbers that follow the eight-byte magic. The first seven size the
// sections in file order, in bytes or entries; `coastline` is no section but a dividing point
// within the edges.
struct Header {
    std::uint64_t source, closures, grid, coast, ranges, refs, edges, coastline;
};

}  // namespace

// The order of the work matters: the lengths are proved to add up to the file's size, then one
// running offset `at` walks the sections in file order, and the cross-checks between sections come
// last. Any failure returns before the index is handed out, so a caller never holds one that is
// half checked.
Result<LandIndex> LandIndex::read(const std::string& path) {
    auto whole = read_whole_file(path);
    if (!whole) return fail(std::move(whole.error()).context("reading " + path + " (mrv-route land build)"));
    const std::string& file = *whole;
    Bytes b{reinterpret_cast<const unsigned char*>(file.data())};

    // The size is tested first, because the header fields below are read without bounds checks.
    if (file.size() <= lf::kHeaderBytes || std::string_view(file).substr(0, 8) != lf::kMagic) {
        return fail("{} is not a land index of this version (mrv-route land build)", path);
    }
    Header h{b.at<std::uint64_t>(8),  b.at<std::uint64_t>(16), b.at<std::uint64_t>(24), b.at<std::uint64_t>(32),
             b.at<std::uint64_t>(40), b.at<std::uint64_t>(48), b.at<std::uint64_t>(56), b.at<std::uint64_t>(64)};

    // The header's lengths are the file's word only: add them up without overflowing.
    const std::pair<std::uint64_t, std::uint64_t> sections[] = {
        {h.source, 1}, {h.closures, 1},          {h.grid, 1}, {h.coast, lf::kCoastCellBytes}, {h.ranges, 4},
        {h.refs, 4},   {h.edges, lf::kEdgeBytes}};
    std::optional<std::uint64_t> expected = lf::kHeaderBytes;
    for (auto [count, size] : sections) {
        // Once a sum overflows, `expected` stays empty for the remaining sections.
        if (expected) expected = add_product(*expected, count, size);
    }
    if (!expected) {
        return fail("{} is truncated or of another grid ({} bytes, more than {} expected)", path, file.size(),
                    std::numeric_limits<std::uint64_t>::max());
    }
    // The sizes must be equal, so trailing bytes are refused as well as missing ones. From here
    // each section is known to lie within the file, and its count is bounded by the file's size
    // before anything is allocated for it.
    if (h.grid != lf::kCells || *expected != file.size()) {
        return fail("{} is truncated or of another grid ({} bytes, {} expected)", path, file.size(), *expected);
    }

    LandIndex index;
    std::size_t at = lf::kHeaderBytes;
    std::string_view source(file.data() + at, h.source);
    if (auto bad = first_non_utf8(source)) {
        return fail(Error::format("invalid UTF-8 at byte {}", *bad).context("the index's source").context(path));
    }
    index.source_.assign(source);
    at += h.source;

    auto closures = read_closures(std::string_view(file.data() + at, h.closures));
    if (!closures) return fail(std::move(closures.error()).context("the index's closures").context(path));
    index.closures_ = std::move(*closures);
    at += h.closures;

    // Copied as they are; the values are checked while the coast cells are numbered.
    index.grid_.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                       file.begin() + static_cast<std::ptrdiff_t>(at + h.grid));
    at += h.grid;

    index.coast_.resize(h.coast);
    // Read field by field, since the struct may carry padding in memory while records in the file
    // are kCoastCellBytes apart.
    for (CoastCell& cell : index.coast_) {
        cell.full = b.at<std::uint64_t>(at);
        cell.edged = b.at<std::uint64_t>(at + 8);
        cell.centre = b.at<std::uint64_t>(at + 16);
        cell.first = b.at<std::uint32_t>(at + 24);
        at += lf::kCoastCellBytes;
    }
    index.ranges_ = u32_array(b, at, h.ranges);
    at += 4 * h.ranges;
    index.refs_ = u32_array(b, at, h.refs);
    at += 4 * h.refs;
    index.edges_.resize(h.edges);
    for (LandEdge& e : index.edges_) {
        // The bits are fetched as an integer so that any byte swap happens before they become a
        // float.
        e.lon0 = std::bit_cast<float>(b.at<std::uint32_t>(at));
        e.lat0 = std::bit_cast<float>(b.at<std::uint32_t>(at + 4));
        e.lon1 = std::bit_cast<float>(b.at<std::uint32_t>(at + 8));
        e.lat1 = std::bit_cast<float>(b.at<std::uint32_t>(at + 12));
        at += lf::kEdgeBytes;
    }

    // Number the coast cells in cell-index order; queries find a coast cell through this table.
    index.coast_ordinal_.assign(lf::kCells, ~std::uint32_t{0});
    std::uint64_t coast_cells = 0;
    for (std::size_t i = 0; i < lf::kCells; ++i) {
        std::uint8_t v = index.grid_[i];
        if (v == lf::kCoast) index.coast_ordinal_[i] = static_cast<std::uint32_t>(coast_cells++);
        else if (v != lf::kWater && v != lf::kLand) return fail("{}: cell {} holds {}, not 0, 1 or 2", path, i, v);
    }
    // With equal counts every ordinal given out above is a valid position in `coast_`.
    if (coast_cells != h.coast) {
        return fail("{}: {} coast cells in the grid, {} stored", path, coast_cells, h.coast);
    }
    for (std::uint32_t ref : index.refs_) {
        if (ref >= h.edges) return fail("{}: an edge reference is out of range", path);
    }

    // The offsets below decide where queries read: none may point outside what was stored.
    if (h.coastline > h.edges) {
        return fail("{}: {} coastline edges, more than the {} edges stored", path, h.coastline, h.edges);
    }
    // Each set bit of `edged` is one sub-cell that owns a run of references.
    std::uint64_t edged = 0;
    for (const CoastCell& cell : index.coast_) edged += static_cast<unsigned>(std::popcount(cell.edged));
    // One entry more than there are sub-cells, because a run ends where the next begins and the
    // last needs an end too. Two sub-cells with 3 and 2 references are stored as 0, 3, 5; with no
    // edged sub-cells a single entry remains.
    if (h.ranges != edged + 1) {
        return fail("{}: {} sub-cell range entries for {} edged sub-cells, {} expected", path, h.ranges, edged,
                    edged + 1);
    }
    for (std::size_t k = 0; k < index.ranges_.size(); ++k) {
        // An entry equal to the number of references is allowed, being the exclusive end of a run.
        if (index.ranges_[k] > h.refs) {
            return fail("{}: sub-cell range entry {} points beyond the {} edge references", path, k, h.refs);
        }
        // A decrease would give a run a negative length. Equal neighbours pass and mean an empty
        // run.
        if (k > 0 && index.ranges_[k] < index.ranges_[k - 1]) {
            return fail("{}: the sub-cell ranges decrease at entry {}", path, k);
        }
    }
    for (std::size_t i = 0; i < index.coast_.size(); ++i) {
        const CoastCell& cell = index.coast_[i];
        // Added in 64 bits: in 32 bits a `first` of 4294967295 with one edged sub-cell would wrap
        // to 0 and pass.
        if (std::uint64_t{cell.first} + static_cast<unsigned>(std::popcount(cell.edged)) > edged) {
            return fail("{}: coast cell {} numbers its edged sub-cells beyond the {} stored", path, i, edged);
        }
    }
    index.coastline_edges_ = h.coastline;
    return index;
}

}  // namespace mrv::land
