#include "grib/data_check.hpp"

#include "grib/internal/big_endian.hpp"
#include "grib/png_header.hpp"

#include <cstring>
#include <optional>

namespace mrv::grib {

// Bit counts of a whole message's groups, which may pass 2^64 in a hostile header. A compiler
// extension: __extension__ keeps -Wpedantic quiet about it.
__extension__ typedef unsigned __int128 U128;

namespace {

struct Section {
    const std::uint8_t* data = nullptr;  // its first octet
    std::uint64_t length = 0;
};

struct Found {
    std::optional<Section> bitmap, representation, data;
};

// The first sections 5, 6 and 7, walking as the section reader does.
Found find_sections(Bytes m) {
    Found found;
    std::size_t p = 16;
    while (p + 5 <= m.size() && std::memcmp(m.data() + p, "7777", 4) != 0) {
        const std::uint32_t length = be32(m.data() + p);
        if (length < 5 || std::uint64_t(p) + length > m.size()) break;
        const Section s{m.data() + p, length};
        const unsigned number = m[p + 4];
        if (number == 5 && !found.representation) found.representation = s;
        if (number == 6 && !found.bitmap) found.bitmap = s;
        if (number == 7) {
            found.data = s;
            break;
        }
        p += length;
    }
    return found;
}

// Reads unsigned numbers of up to 32 bits, most significant bit first, from a span of octets.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::uint64_t bytes) : data_(data), bits_(bytes * 8) {}
    bool read(unsigned width, std::uint64_t& out) {
        if (width > 32 || position_ + width > bits_) return false;
        out = 0;
        for (unsigned i = 0; i < width; ++i, ++position_) {
            out = (out << 1) | ((data_[position_ / 8] >> (7 - position_ % 8)) & 1u);
        }
        return true;
    }
    void skip_to_octet() { position_ = (position_ + 7) / 8 * 8; }
    void skip(std::uint64_t bits) { position_ += bits; }
    std::uint64_t position() const { return position_; }
    std::uint64_t size() const { return bits_; }

private:
    const std::uint8_t* data_;
    std::uint64_t bits_;
    std::uint64_t position_ = 0;
};

const char* packing_name(std::uint16_t data_template) {
    switch (data_template) {
        case 0: return "simple";
        case 2:
        case 3: return "complex";
        case 40:
        case 40000: return "JPEG 2000";
        case 41:
        case 40010: return "PNG";
        case 42: return "CCSDS";
        default: return "unknown";
    }
}

std::unexpected<Error> too_short(std::uint64_t have, std::uint64_t needed) {
    return fail("the data section holds {} bits, {} needed", have, needed);
}

Result<void> check_simple(const Section& rep, const Section& data, const GribSections& s) {
    if (rep.length < 20) return fail("data representation section too short for simple packing");
    if (rep.data[19] > 32) return fail("simple packing of {} bits a value", rep.data[19]);
    const std::uint64_t needed = std::uint64_t(rep.data[19]) * s.values_count;
    const std::uint64_t have = (data.length - 5) * 8;
    if (needed > have) return too_short(have, needed);
    return {};
}

// Complex packing (templates 5.2 and 5.3): group references, widths and lengths, then the
// groups' values, whose sizes the widths and lengths give.
Result<void> check_complex(const Section& rep, const Section& data, const GribSections& s, bool spatial) {
    const std::uint64_t minimum = spatial ? 49 : 47;
    if (rep.length < minimum) return fail("data representation section too short for complex packing");
    const std::uint8_t* r = rep.data;
    const unsigned reference_bits = r[19];
    const std::uint64_t groups = be32(r + 31);
    const std::uint64_t width_reference = r[35];
    const unsigned width_bits = r[36];
    const std::uint64_t length_reference = be32(r + 37);
    const std::uint64_t length_increment = r[41];
    const std::uint64_t last_length = be32(r + 42);
    const unsigned length_bits = r[46];
    const std::uint64_t extra = spatial ? std::uint64_t(r[47] + 1) * r[48] * 8 : 0;
    if (reference_bits > 32 || width_bits > 32 || length_bits > 32) {
        return fail("complex packing with fields wider than 32 bits");
    }
    // Spatial differencing of order 0 to 2, its extra descriptors in up to 4 octets, and the
    // three ways of managing missing values are all that the format defines.
    if (spatial && (r[47] > 2 || r[48] > 4 || (r[47] > 0 && r[48] == 0))) {
        return fail("spatial differencing of order {} with {}-octet descriptors", r[47], r[48]);
    }
    if (r[22] > 2) return fail("complex packing with missing value management {}", r[22]);
    BitReader bits(data.data + 5, data.length - 5);
    const std::uint64_t needed_head = extra + (groups * reference_bits + 7) / 8 * 8 +
                                      (groups * width_bits + 7) / 8 * 8 + (groups * length_bits + 7) / 8 * 8;
    if (needed_head > bits.size()) return too_short(bits.size(), needed_head);
    if (groups == 0) return {};
    bits.skip(extra);
    bits.skip(groups * reference_bits);
    bits.skip_to_octet();
    const std::uint64_t widths_at = bits.position();
    const std::uint64_t lengths_at = widths_at + (groups * width_bits + 7) / 8 * 8;
    BitReader widths(data.data + 5, data.length - 5), lengths(data.data + 5, data.length - 5);
    widths.skip(widths_at);
    lengths.skip(lengths_at);
    std::uint64_t values = 0;
    U128 packed = 0;
    for (std::uint64_t g = 0; g < groups; ++g) {
        std::uint64_t width = 0, scaled = 0;
        if (!widths.read(width_bits, width) || !lengths.read(length_bits, scaled)) {
            return too_short(bits.size(), needed_head);
        }
        width += width_reference;
        const std::uint64_t length = g + 1 == groups ? last_length : length_reference + scaled * length_increment;
        values += length;
        if (values > s.values_count) break;
        packed += static_cast<U128>(width) * length;
    }
    if (values != s.values_count) {
        return fail("the groups of the data section hold {}{} values, the message declares {}",
                    values > s.values_count ? "more than " : "", values > s.values_count ? s.values_count : values,
                    s.values_count);
    }
    const U128 needed = static_cast<U128>(needed_head) + packed;
    if (needed > bits.size()) {
        return too_short(bits.size(), needed > UINT64_MAX ? UINT64_MAX : std::uint64_t(needed));
    }
    return {};
}

// PNG and JPEG 2000 images must have one pixel per value: the decoders size their output by
// the values and write the image's pixels into it.
Result<void> check_image(std::uint64_t width, std::uint64_t height, const GribSections& s) {
    if (width * height != s.values_count) {
        return fail("the data section holds a {} x {} image for {} values", width, height, s.values_count);
    }
    return {};
}

Result<void> check_png(const Section& data, const GribSections& s) {
    auto header = read_png_header(Bytes(data.data + 5, data.length - 5));
    if (!header) return std::unexpected(std::move(header.error()));
    // A stream that stops short of the section's end makes ecCodes fail an assertion.
    if (header->stream_length != data.length - 5) {
        return fail("the data section holds {} octets after its PNG stream", data.length - 5 - header->stream_length);
    }
    if (auto r = check_png_pixels(*header, s.bits_per_value); !r) return r;
    return check_image(header->width, header->height, s);
}

Result<void> check_jpeg2000(const Section& data, const GribSections& s) {
    const std::uint8_t* j = data.data + 5;
    // SOC, then SIZ: length, capabilities, image and tile sizes and offsets, components, and
    // the first component's depth and subsampling.
    if (data.length < 5 + 45 || be16(j) != 0xff4f || be16(j + 2) != 0xff51) {
        return fail("the data section holds no JPEG 2000 code stream");
    }
    const std::uint64_t xsiz = be32(j + 8), ysiz = be32(j + 12), x0 = be32(j + 16), y0 = be32(j + 20);
    const unsigned components = be16(j + 40), depth = j[42], dx = j[43], dy = j[44];
    // g2c asserts (ending the process) on a signed component or one of 31 bits or more.
    if (components != 1 || (depth & 0x80) != 0 || (depth & 0x7f) + 1 >= 31 || dx != 1 || dy != 1) {
        return fail("the data section holds a JPEG 2000 image that is not one unsigned component");
    }
    // Wider samples than section 5 declares would decode beyond the field's range.
    if ((depth & 0x7f) + 1u > s.bits_per_value) {
        return fail("the data section holds a JPEG 2000 image of {} bits for {} bits per value", (depth & 0x7f) + 1,
                    s.bits_per_value);
    }
    if (x0 > xsiz || y0 > ysiz) return fail("the data section holds a JPEG 2000 image of no size");
    return check_image(xsiz - x0, ysiz - y0, s);
}

// libaec divides by the block size and the reference sample interval.
Result<void> check_ccsds(const Section& rep) {
    if (rep.length < 25) return fail("data representation section too short for CCSDS packing");
    const unsigned bits = rep.data[19], block = rep.data[22], interval = be16(rep.data + 23);
    if (bits == 0) return {};  // a constant field: nothing to decode
    if (bits > 32 || (block != 8 && block != 16 && block != 32 && block != 64) || interval == 0 || interval > 4096) {
        return fail("CCSDS packing of {} bits in blocks of {} every {} blocks cannot be decoded", bits, block,
                    interval);
    }
    return {};
}

}  // namespace

Result<void> check_data(Bytes message, const GribSections& s) {
    // A few octets of header must not make a decoder fill a list far larger than the grid.
    const std::uint64_t points = std::uint64_t(s.ni) * s.nj;
    if (s.grid_points != points) return fail("{} data points for a {} x {} grid", s.grid_points, s.ni, s.nj);
    if (s.bitmap == 255 ? s.values_count != points : s.values_count > points) {
        return fail("{} values for a {} x {} grid", s.values_count, s.ni, s.nj);
    }
    const Found found = find_sections(message);
    if (!found.representation || !found.data) return fail("no data section");
    if (s.bitmap == 0) {
        const std::uint64_t have = found.bitmap ? (found.bitmap->length - 6) * 8 : 0;
        if (have < s.grid_points) return fail("the bitmap section holds {} bits for {} points", have, s.grid_points);
        // A grid of no points passes the count without a bitmap: there is then none to read.
        if (!found.bitmap) return fail("no bitmap section");
        // The decoders spread the values over the points that the bitmap marks present.
        const std::uint8_t* bits = found.bitmap->data + 6;
        std::uint64_t present = 0;
        for (std::uint64_t i = 0; i < s.grid_points / 8; ++i) present += unsigned(__builtin_popcount(bits[i]));
        if (const unsigned rest = s.grid_points % 8)
            present += unsigned(__builtin_popcount(bits[s.grid_points / 8] >> (8 - rest)));
        if (present != s.values_count) {
            return fail("the bitmap marks {} points present for {} values", present, s.values_count);
        }
    }
    const Section& rep = *found.representation;
    const Section& data = *found.data;
    if (is_integer_packing(s.data_template)) {
        // Every decoder reads at most 32-bit integers; wider ones come back as wrong values, or
        // overrun the decoder's own lists.
        if (s.bits_per_value > kMaxBitsPerValue) {
            return fail("{} packing of {} bits a value", packing_name(s.data_template), s.bits_per_value);
        }
        if (s.bits_per_value == 0) return {};  // a constant field: no data to measure
    }
    switch (s.data_template) {
        case 0: return check_simple(rep, data, s);
        case 2: return check_complex(rep, data, s, false);
        case 3: return check_complex(rep, data, s, true);
        case 40:
        case 40000: return check_jpeg2000(data, s);
        case 41:
        case 40010: return check_png(data, s);
        case 42: return check_ccsds(rep);
        default: return {};
    }
}

}  // namespace mrv::grib
