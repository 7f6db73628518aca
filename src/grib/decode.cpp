#include "grib/decode.hpp"

#include "grib/data_check.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include <sys/stat.h>

namespace mrv::grib {
namespace {

Result<GribField> attempt(Bytes bytes, const ValueDecoder& decoder, bool fallback) {
    auto sections = read_sections(bytes);
    if (!sections) return fail(std::move(sections.error()));
    // Bounded before any decoder allocates for the grid.
    const std::uint64_t points = std::uint64_t(sections->ni) * sections->nj;
    if (points > kMaxGridPoints) {
        return fail("a {} x {} grid is too large (at most {} points)", sections->ni, sections->nj, kMaxGridPoints);
    }
    if (sections->grid_points > kMaxGridPoints || sections->values_count > kMaxGridPoints) {
        return fail("the message declares {} points and {} values, more than {}", sections->grid_points,
                    sections->values_count, kMaxGridPoints);
    }
    const Bytes message = bytes.first(std::size_t(sections->total_length));
    if (auto r = check_data(message, *sections); !r) return fail(std::move(r.error()));
    auto values = decoder.values(message, *sections);
    if (!values) return fail(std::move(values.error()));
    return build_field(*sections, std::move(*values), fallback);
}

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The size of a regular file when opened; 0 for anything else (a pipe, a folder) or when the
// system cannot tell, which then reads in pieces.
std::size_t size_now(std::FILE* file) {
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return 0;
    return std::size_t(info.st_size);
}

Result<std::vector<std::uint8_t>> read_whole(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) return fail("{}", std::generic_category().message(errno));
    // One read straight into a list of the file's size, then whatever the file grew by since.
    std::vector<std::uint8_t> bytes(size_now(file.get()));
    std::size_t have = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (have == bytes.size()) {
        std::uint8_t chunk[1 << 16];
        for (;;) {
            std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
            bytes.insert(bytes.end(), chunk, chunk + got);
            if (got < sizeof chunk) break;
        }
        have = bytes.size();
    }
    bytes.resize(have);
    if (std::ferror(file.get())) return fail("{}", std::generic_category().message(errno));
    return bytes;
}

}  // namespace

Result<GribField> decode_with(Bytes bytes, bool fallback) {
    return attempt(bytes, fallback ? kG2c : kEccodes, fallback);
}

Result<GribField> decode_message_using(Bytes bytes, const ValueDecoder& first, const ValueDecoder& second) {
    auto one = attempt(bytes, first, false);
    if (one) return one;
    auto two = attempt(bytes, second, true);
    if (two) return two;
    return fail(Error(fmt::format("both decoders failed; {} said: {}", first.label, one.error().chain()),
                      std::move(two.error())));
}

Result<GribField> decode_message(Bytes bytes) { return decode_message_using(bytes, kEccodes, kG2c); }

Result<GribField> decode_file(const std::filesystem::path& path) {
    auto bytes = read_whole(path);
    if (!bytes) return fail(std::move(bytes.error()).context("reading " + path.string()));
    auto field = decode_message(*bytes);
    if (!field) return fail(std::move(field.error()).context("decoding " + path.string()));
    return field;
}

}  // namespace mrv::grib
