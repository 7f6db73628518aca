#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

// g2c's header declares C functions without saying so.
extern "C" {
#include <grib2.h>
}

#include "grib/decoder.hpp"
#include "grib/internal/big_endian.hpp"
#include "grib/png_header.hpp"

namespace mrv::grib {
namespace {

constexpr std::size_t kPadding = 256;

struct FieldFree {
    void operator()(gribfield* f) const { g2_free(f); }
};

const char* info_text(g2int code) {
    switch (code) {
        case 1: return "no \"GRIB\" at the start";
        case 2: return "not edition 2";
        case 3: return "no identification section";
        case 4: return "\"7777\" found where it should not be";
        case 5: return "no \"7777\" at the end of the message";
        case 6: return "invalid section number";
        default: return "unknown error";
    }
}

const char* getfld_text(g2int code) {
    switch (code) {
        case 1: return "no \"GRIB\" at the start";
        case 2: return "not edition 2";
        case 3: return "field number not positive";
        case 4: return "\"7777\" found where it should not be";
        case 6: return "the message holds fewer fields than asked";
        case 7: return "no \"7777\" at the end of the message";
        case 8: return "unrecognised section";
        case 9: return "data representation template not implemented";
        case 10: return "cannot unpack the grid definition section";
        case 11: return "cannot unpack the product definition section";
        case 12: return "cannot unpack the data representation section";
        case 13: return "cannot unpack the bitmap section";
        case 14: return "cannot unpack the data section";
        case 15: return "cannot unpack the identification section";
        case 16: return "cannot unpack the local use section";
        case 17: return "a previous bitmap is named but none exists";
        default: return "unknown error";
    }
}

// g2c walks every section up to "7777", after the data too, and loops for ever on a section
// of length 0: the whole chain must hold together and end with "7777" at the declared end.
Result<void> check_chain(Bytes m) {
    std::uint64_t p = 16;
    while (p + 4 <= m.size()) {
        if (std::memcmp(m.data() + p, "7777", 4) == 0) {
            if (p + 4 == m.size()) return {};
            break;
        }
        if (p + 5 > m.size()) break;
        const std::uint32_t length = be32(m.data() + p);
        if (length < 5 || p + length > m.size()) {
            return fail("g2c: section {} at byte {} has an impossible length {}", m[p + 4], p, length);
        }
        p += length;
    }
    return fail("g2c: no \"7777\" at the end of the message");
}

// g2c reads the optional list of numbers of points after the grid template, and the
// coordinate values after the product template, with the counts the sections give.
Result<void> check_lists(Bytes m) {
    bool grid = false, product = false;
    for (std::uint64_t p = 16; p + 5 <= m.size() && !(grid && product);) {
        const std::uint32_t length = be32(m.data() + p);
        if (length < 5 || p + length > m.size()) break;
        const unsigned number = m[p + 4];
        if (number == 3 && !grid && length > 10) {
            grid = true;
            if (m[p + 10] != 0) return fail("g2c: a list of numbers of points is not read");
        }
        if (number == 4 && !product && length > 6) {
            product = true;
            const std::uint64_t coordinates = (std::uint32_t(m[p + 5]) << 8) | m[p + 6];
            if (34 + coordinates * 4 > length) {
                return fail("g2c: {} coordinate values do not fit a product section of {} bytes", coordinates, length);
            }
        }
        if (number == 7) break;
        p += length;
    }
    return {};
}

}  // namespace

Result<std::vector<float>> g2c_values(Bytes message, const GribSections& sections, ReusedBuffers* /*buffers*/) {
    // Templates that g2c does not unpack (CCSDS among them in Debian's build) are refused here,
    // before it prints its own complaint.
    switch (sections.data_template) {
        case 0:
        case 2:
        case 3:
        case 40:
        case 41:
        case 40000:
        case 40010: break;
        default: return fail("g2c: data representation template 5.{} is not supported", sections.data_template);
    }
    if (sections.data_template == 41 || sections.data_template == 40010) {
        if (sections.data_at == 0 || sections.data_at + sections.data_length > message.size()) {
            return fail("g2c: no data section");
        }
        auto png = read_png_header(message.subspan(sections.data_at + 5, sections.data_length - 5));
        if (!png) return std::unexpected(std::move(png.error()));
        if (auto r = check_png_for_g2c(*png, sections.bits_per_value); !r) return std::unexpected(std::move(r.error()));
    }
    if (auto r = check_chain(message); !r) return std::unexpected(std::move(r.error()));
    if (auto r = check_lists(message); !r) return std::unexpected(std::move(r.error()));
    // g2c takes a writable buffer and trusts the lengths it reads: it gets a private copy, with
    // zeros after the end for the few octets that it may look at beyond a short last section.
    std::vector<unsigned char> copy(message.size() + kPadding, 0);
    std::copy(message.begin(), message.end(), copy.begin());
    g2int sec0[3] = {}, sec1[13] = {}, fields = 0, locals = 0;
    if (g2int err = g2_info(copy.data(), sec0, sec1, &fields, &locals)) {
        return fail("g2c: g2_info error {}: {}", err, info_text(err));
    }
    if (fields < 1) return fail("g2c: no submessage");
    gribfield* raw = nullptr;
    g2int err = g2_getfld(copy.data(), 1, 1, 1, &raw);
    if (err) {
        // On failure g2c frees the field itself, all but error 17, and still hands the pointer back.
        if (err == 17 && raw) g2_free(raw);
        return fail("g2c: g2_getfld error {}: {}", err, getfld_text(err));
    }
    std::unique_ptr<gribfield, FieldFree> field(raw);
    if (!field || !field->unpacked || !field->fld) return fail("g2c: the field was not unpacked");
    // g2c marks a field without bitmap "expanded" too, but its list then holds the values
    // that section 5 counts, not the grid's points.
    const bool spread = field->expanded && field->ibmap != 255 && field->bmap;
    const g2int count = spread ? field->ngrdpts : field->ndpts;
    if (count < 0 || std::uint64_t(count) > kMaxGridPoints) return fail("g2c: {} values", count);
    std::vector<float> out(field->fld, field->fld + count);
    if (spread) {
        for (g2int i = 0; i < count; ++i) {
            if (field->bmap[i] == 0) out[std::size_t(i)] = std::numeric_limits<float>::quiet_NaN();
        }
    }
    return out;
}

}  // namespace mrv::grib
