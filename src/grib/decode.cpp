#include "grib/decode.hpp"

#include "grib/constant_field.hpp"
#include "grib/data_check.hpp"
#include "grib/reused_buffers.hpp"
#include "grib/value_range.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

namespace mrv::grib {
namespace {

// A message whose header and data passed the reader's own checks, once for both decoders.
struct CheckedMessage {
    GribSections sections;
    Bytes message;
};

Result<CheckedMessage> check_message(Bytes bytes) {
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
    return CheckedMessage{*sections, message};
}

Result<GribField> attempt(const CheckedMessage& m, const ValueDecoder& decoder, bool fallback,
                          ReusedBuffers* buffers = nullptr) {
    auto values = decoder.values(m.message, m.sections, buffers);
    if (!values) return fail(std::move(values.error()));
    if (auto r = check_value_range(m.sections, *values); !r) return fail(std::move(r.error()));
    return build_field(m.sections, std::move(*values), fallback);
}

Result<GribField> constant_field(const CheckedMessage& m) {
    auto values = constant_values(m.message, m.sections);
    if (!values) return fail(std::move(values.error()));
    return build_field(m.sections, std::move(*values), false);
}

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The file's first message, read up to the length that its indicator declares: never more
// than one message's bound, whatever the file is (a whole forecast file, a pipe, a device). The
// bytes are in the caller's reused buffer when it lends one, else in `own`.
Result<Bytes> read_first_message(const std::filesystem::path& path, std::vector<std::uint8_t>& own,
                                 ReusedBuffers* buffers) {
    errno = 0;
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) return fail("{}", std::generic_category().message(errno));
    std::array<std::uint8_t, 16> head{};
    const std::size_t got_head = std::fread(head.data(), 1, head.size(), file.get());
    if (std::ferror(file.get())) return fail("{}", std::generic_category().message(errno));
    const auto head_only = [&]() -> Bytes {
        own.assign(head.begin(), head.begin() + std::ptrdiff_t(got_head));
        return own;
    };
    // Anything that is no message is left to the section reader, which says what it is.
    if (got_head < 16 || std::memcmp(head.data(), "GRIB", 4) != 0 || head[7] != 2) return head_only();
    std::uint64_t length = 0;
    for (int i = 8; i < 16; ++i) length = (length << 8) | head[std::size_t(i)];
    if (length > kMaxMessageBytes) {
        return fail("the first message declares {} bytes, more than the {} MiB a message may hold", length,
                    kMaxMessageBytes >> 20);
    }
    if (length <= 16) return head_only();
    std::uint8_t* bytes = nullptr;
    try {
        if (buffers) {
            bytes = buffers->bytes(std::size_t(length));
        } else {
            own.resize(std::size_t(length));
            bytes = own.data();
        }
    } catch (const std::bad_alloc&) {
        return fail("out of memory for a message of {} bytes", length);
    }
    std::memcpy(bytes, head.data(), head.size());
    const std::size_t got = std::fread(bytes + 16, 1, std::size_t(length) - 16, file.get());
    if (std::ferror(file.get())) return fail("{}", std::generic_category().message(errno));
    return Bytes(bytes, 16 + got);  // a file cut short is the section reader's to name
}

}  // namespace

Result<GribField> decode_with(Bytes bytes, bool fallback) {
    auto m = check_message(bytes);
    if (!m) return fail(std::move(m.error()));
    if (is_constant_field(m->sections)) return constant_field(*m);
    return attempt(*m, fallback ? kG2c : kEccodes, fallback);
}

Result<GribField> decode_message_using(Bytes bytes, const ValueDecoder& first, const ValueDecoder& second,
                                       ReusedBuffers* buffers) {
    // The reader's own refusals are said once: neither decoder has been asked.
    auto m = check_message(bytes);
    if (!m) return fail(std::move(m.error()));
    if (is_constant_field(m->sections)) return constant_field(*m);
    auto one = attempt(*m, first, false, buffers);
    if (one) return one;
    auto two = attempt(*m, second, true, buffers);
    if (two) return two;
    // Both decoders gave values that the grid refuses in the same words: say them once.
    if (one.error() == two.error()) return fail(std::move(one.error()));
    return fail(Error(fmt::format("both decoders failed; {} said: {}", first.label, one.error().chain()),
                      std::move(two.error())));
}

Result<GribField> decode_message(Bytes bytes, ReusedBuffers* buffers) {
    return decode_message_using(bytes, kEccodes, kG2c, buffers);
}

Result<GribField> decode_file(const std::filesystem::path& path, ReusedBuffers* buffers) {
    std::vector<std::uint8_t> own;
    auto bytes = read_first_message(path, own, buffers);
    if (!bytes) return fail(std::move(bytes.error()).context("reading " + path.string()));
    auto field = decode_message(*bytes, buffers);
    if (!field) return fail(std::move(field.error()).context("decoding " + path.string()));
    return field;
}

}  // namespace mrv::grib
