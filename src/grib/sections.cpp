/*
 * Turns the header sections of a GRIB2 message into one GribSections, leaving the packed values
 * where they are. read_sections checks section 0, then steps from section to section by their
 * declared lengths until it meets section 7, the end marker, or a place where no further section
 * header fits. The grid and scaling helpers index from a section's first octet and rely on the
 * length checks made before the call, while read_product checks its own. A result is returned only
 * when sections 1, 3, 4, 5 and 6 were all met.
 */
#include "grib/sections.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include "grib/internal/big_endian.hpp"

namespace mrv::grib {
namespace {

// Sign-and-magnitude: the top bit is the sign.
std::int64_t signed32(const std::uint8_t* p) {
    // This is not two's complement: 0x80000005 is -5. The 64-bit result leaves room to negate any
    // magnitude.
    std::uint32_t raw = be32(p);
    std::int64_t magnitude = raw & 0x7fffffffu;
    return (raw & 0x80000000u) ? -magnitude : magnitude;
}

int signed8(std::uint8_t raw) { return (raw & 0x80) ? -(raw & 0x7f) : raw; }

std::int32_t signed16(const std::uint8_t* p) {
    const std::int32_t magnitude = std::int32_t(be16(p) & 0x7fffu);
    return (p[0] & 0x80) ? -magnitude : magnitude;
}

// Octets 12 to 20 of section 5 for the integer packings; `s` holds at least 21 octets.
void read_scaling(const std::uint8_t* s, GribSections& out) {
    // The four octets are the bit pattern of an IEEE single, so they are reinterpreted, not
    // converted.
    out.reference_value = std::bit_cast<float>(be32(s + 11));
    out.binary_scale = signed16(s + 15);
    out.decimal_scale = signed16(s + 17);
    out.bits_per_value = s[19];
}

// Must be tested before a length is read at `p`, because the marker's four characters would
// otherwise be taken for a huge section length.
bool is_end(Bytes b, std::size_t p) { return p + 4 <= b.size() && std::memcmp(b.data() + p, "7777", 4) == 0; }

// Grid definition template 3.0; `s` points at the section's first octet, its length checked.
void read_grid(const std::uint8_t* s, GribSections& out) {
    out.grid_points = be32(s + 6);
    out.ni = be32(s + 30);
    out.nj = be32(s + 34);
    // Angles are in millionths of a degree unless both fields give another unit; zero or all ones
    // in either keeps the default. A raw 90000000 is then 90 degrees, while basic 1 over
    // subdivisions 1000 makes the unit 0.001.
    std::uint32_t basic = be32(s + 38);
    std::uint32_t subdivisions = be32(s + 42);
    double unit = 1e-6;
    if (basic != 0 && basic != 0xffffffffu && subdivisions != 0 && subdivisions != 0xffffffffu) {
        unit = double(basic) / double(subdivisions);
    }
    out.la1 = double(signed32(s + 46)) * unit;
    out.lo1 = double(signed32(s + 50)) * unit;
    // The octet at offset 54 lies between the two grid points and is skipped, hence the step from
    // 50 to 55.
    out.la2 = double(signed32(s + 55)) * unit;
    out.lo2 = double(signed32(s + 59)) * unit;
    out.di = double(be32(s + 63)) * unit;
    out.dj = double(be32(s + 67)) * unit;
    out.scan_mode = s[71];
}

// A grid whose rows differ in length carries its counts in a list after the template, and
// Ni or Nj then reads as missing; no size arithmetic may use those.
bool is_reduced(const std::uint8_t* s) {
    return s[10] != 0 || be32(s + 30) == 0xffffffffu || be32(s + 34) == 0xffffffffu;
}

Result<void> read_product(const std::uint8_t* s, std::uint32_t length, GribSections& out) {
    if (length < 34) return fail("product definition section too short ({} bytes)", length);
    std::uint16_t product_template = std::uint16_t(be16(s + 7));
    out.surface = s[22];
    std::uint32_t scaled = be32(s + 24);
    // All ones in the value or surface type 255 means that there is no level, which is kept apart
    // from a level of 0.
    if (scaled == 0xffffffffu || out.surface == 255) {
        out.level.reset();
    } else {
        // The factor is a negated power of ten: factor 2 with value 150 gives 1.5, and a factor
        // octet of 0x82 (-2) with value 5 gives 500.
        out.level = double(signed32(s + 24)) * std::pow(10.0, -signed8(s[23]));
    }
    if (product_template == 8) {
        // The period's end takes the seven octets at offsets 34 to 40, so this template needs 41
        // octets where the common fields are content with 34.
        if (length < 41) return fail("template 4.8 section too short ({} bytes)", length);
        auto end = read_reference_time(Bytes(s + 34, 7));
        if (!end) return fail(std::move(end.error()).context("the end of the period"));
        out.period_end = *end;
    }
    out.category = s[9];
    out.number = s[10];
    out.process = s[11];
    out.time_unit = s[17];
    out.forecast_time = be32(s + 18);
    out.product_template = product_template;
    return {};
}

}  // namespace

bool is_integer_packing(std::uint16_t data_template) {
    switch (data_template) {
        case 0:
        case 2:
        case 3:
        case 40:
        case 41:
        case 42:
        case 40000:
        case 40010: return true;
        default: return false;
    }
}

Result<UtcTime> read_reference_time(Bytes o) {
    using namespace std::chrono;
    unsigned year = be16(o.data());
    unsigned month = o[2], day = o[3], hour = o[4], minute = o[5], second = o[6];
    // The date types hold years up to 32767; no forecast comes near.
    year_month_day date{std::chrono::year(int(year)), std::chrono::month(month), std::chrono::day(day)};
    // date.ok() refuses days such as 30 February. A leap second written as 60 is refused too.
    if (year > 32767 || !date.ok() || hour > 23 || minute > 59 || second > 59) {
        return fail("bad time {}-{:02}-{:02} {:02}:{:02}:{:02}", year, month, day, hour, minute, second);
    }
    return sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

Result<GribSections> read_sections(Bytes b) {
    const std::size_t n = b.size();
    if (n < 16 || std::memcmp(b.data(), "GRIB", 4) != 0) return fail("not a GRIB message");
    if (b[7] != 2) return fail("GRIB edition {} is not supported", b[7]);
    GribSections out;
    out.total_length = be64(b.data() + 8);
    if (out.total_length > n) return fail("truncated message: declares {} bytes, have {}", out.total_length, n);
    out.discipline = b[6];
    // The walk starts at 16 and reads a length and a section number, so 21 octets are the least
    // that let its first turn run.
    if (n <= 20) return fail("no identification section");

    // Sections 3 to 6 count once: a repeat matches no branch below and is stepped over, so the
    // first one's fields stay.
    bool seen1 = false, seen3 = false, seen4 = false, seen5 = false, seen6 = false;
    std::size_t p = 16;  // each turn starts with at least five octets left
    while (!is_end(b, p)) {
        const std::uint8_t* s = b.data() + p;
        const std::uint32_t length = be32(s);
        const unsigned number = s[4];
        // A length below 5 would not cover the section's own header, and 0 would keep the walk in
        // place for good. The sum is made in 64 bits so that a large length cannot wrap.
        if (length < 5 || std::uint64_t(p) + length > n) {
            return fail("section {} at byte {} has an impossible length {}", number, p, length);
        }
        if (number == 1) {
            if (length <= 20) return fail("identification section too short ({} bytes)", length);
            out.centre = std::uint16_t(be16(s + 5));
            out.subcentre = std::uint16_t(be16(s + 7));
            auto time = read_reference_time(Bytes(s + 12, 7));
            if (!time) return fail(std::move(time.error()).context("the reference time"));
            out.reference_time = *time;
            seen1 = true;
        } else if (number == 3 && !seen3) {
            if (length < 14) return fail("grid definition section too short ({} bytes)", length);
            out.grid_template = std::uint16_t(be16(s + 12));
            // Tested before the full length, so that an unsupported template is reported by its
            // number and not as a short section.
            if (out.grid_template != 0) {
                return fail("grid definition template 3.{} is not supported (only 3.0, regular latitude-longitude)",
                            out.grid_template);
            }
            if (length < 72) return fail("template 3.0 section too short ({} bytes)", length);
            if (is_reduced(s)) {
                return fail(
                    "a reduced grid (rows of differing lengths) is not supported (only regular "
                    "latitude-longitude)");
            }
            read_grid(s, out);
            seen3 = true;
        } else if (number == 4 && !seen4) {
            if (auto r = read_product(s, length, out); !r) return fail(std::move(r.error()));
            seen4 = true;
        } else if (number == 5 && !seen5) {
            if (length <= 10) return fail("data representation section too short");
            out.values_count = be32(s + 5);
            out.data_template = std::uint16_t(be16(s + 9));
            // Other data templates are accepted here as well, but their scaling fields and
            // bits_per_value keep the default 0.
            if (is_integer_packing(out.data_template)) {
                if (length < 21) return fail("data representation section too short");
                read_scaling(s, out);
            }
            seen5 = true;
        } else if (number == 6 && !seen6) {
            // Length is already known to be at least 5, so 5 is the one value that leaves no
            // bitmap indicator to read.
            if (length == 5) return fail("bitmap section too short");
            out.bitmap = s[5];
            out.bitmap_at = p;
            seen6 = true;
        } else if (number == 7) {
            // Reaching section 7 is not required below; without it data_length stays 0.
            out.data_at = p;
            out.data_length = length;
            break;  // the values are the decoder's business
        }
        // A message may end without "7777".
        if (std::uint64_t(p) + length + 5 > n) break;
        p += length;
    }
    if (!seen1) return fail("no identification section");
    if (!seen3) return fail("no grid definition section");
    if (!seen4) return fail("no product definition section");
    if (!seen5) return fail("no data representation section");
    if (!seen6) return fail("no bitmap section");
    return out;
}

}  // namespace mrv::grib
