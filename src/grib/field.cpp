/*
 * Turns a message's parsed sections and its decoded values into a finished field whose rows run
 * north to south. build_field first refuses scan orders, counts and increments it cannot use, then
 * checks that the two latitudes agree with the row count. It gets the lead from lead_of, and only
 * after these checks reorders the values in place and fills in the field. Refusals come back as
 * errors, and no state is kept between calls.
 */
#include "grib/field.hpp"

#include <algorithm>
#include <cmath>

#include "grib/decimal.hpp"

namespace mrv::grib {
namespace {

// Points scan west, columns adjacent, alternate rows reversed: none of these orders is read.
constexpr std::uint8_t kRefusedScanBits = 0x80 | 0x20 | 0x10;
constexpr std::uint8_t kScansNorthwards = 0x40;
constexpr double kLatitudeTolerance = 1e-6;

// The last valid time that the date types below can write.
constexpr UtcTime kLastValidTime = std::chrono::sys_days(std::chrono::year(9999) / 12 / 31) + std::chrono::hours(23) +
                                   std::chrono::minutes(59) + std::chrono::seconds(59);

// Shifts by 180 so that the wrap falls at the date line: 359.75 gives 539.75, then 179.75, then
// -0.25; 180 itself gives -180.
double longitude_from_minus_180(double lo1) {
    double x = std::fmod(lo1 + 180.0, 360.0);
    // fmod keeps the sign of its first operand, so -190 leaves -10 here and needs a full turn to
    // end at 170.
    if (x < 0) x += 360.0;
    x -= 180.0;
    // A tiny negative remainder plus 360 can round to exactly 360, which would give 180, outside
    // the half-open range.
    if (x >= 180.0) x -= 360.0;
    return x;
}

}  // namespace

std::string parameter_name(std::uint8_t discipline, std::uint8_t category, std::uint8_t number) {
    if (discipline == 0) {
        // The number is below 256, so each pair has its own key: category 1, number 36 gives 292.
        switch (category * 256 + number) {
            case 0 * 256 + 0: return "TMP";
            case 1 * 256 + 1: return "RH";
            case 1 * 256 + 7: return "PRATE";
            case 1 * 256 + 36: return "CSNOW";
            case 1 * 256 + 195: return "CSNOW";
            case 2 * 256 + 2: return "UGRD";
            case 2 * 256 + 3: return "VGRD";
            case 2 * 256 + 22: return "GUST";
            case 3 * 256 + 0: return "PRES";
            case 3 * 256 + 1: return "PRMSL";
            case 6 * 256 + 1: return "TCDC";
            default: break;
        }
    }
    return fmt::format("{}.{}.{}", discipline, category, number);
}

Result<Lead> lead_of(const GribSections& s) {
    // A stated period end wins, and the time unit is then not looked at, so an unsupported one
    // does no harm.
    if (s.period_end) return *s.period_end - s.reference_time;
    std::int64_t unit = 0;
    switch (s.time_unit) {
        case 0: unit = 60; break;
        case 1: unit = 3600; break;
        case 2: unit = 86400; break;
        case 10: unit = 10800; break;
        case 11: unit = 21600; break;
        case 12: unit = 43200; break;
        case 13: unit = 1; break;
        default: return fail("unsupported time unit {} (code table 4.4)", s.time_unit);
    }
    return Lead(std::int64_t(s.forecast_time) * unit);
}

Result<GribField> build_field(const GribSections& s, std::vector<float> values, bool fallback) {
    if (s.scan_mode & kRefusedScanBits) {
        return fail("scan mode 0x{:02x} is not supported (only row-major, west to east)", s.scan_mode);
    }
    // In 64 bits: two 32-bit counts overflow 32 bits long before memory runs out.
    const std::uint64_t points = std::uint64_t(s.ni) * s.nj;
    if (values.size() != points) return fail("{} values for a {} x {} grid", values.size(), s.ni, s.nj);
    // Written as negations so that a NaN increment is refused too.
    if (!(s.di > 0) || !(s.dj > 0)) return fail("zero grid increments");

    const bool northwards = (s.scan_mode & kScansNorthwards) != 0;
    // Subtracting in double keeps a row count of 0 from wrapping round.
    const double rows_span = (double(s.nj) - 1.0) * s.dj;
    // With 721 rows 0.25 apart the span is 180: a northward scan from -90 gets 90 as its row 0,
    // which must then match la2.
    const double la1 = northwards ? s.la1 + rows_span : s.la1;
    const double last = northwards ? la1 : s.la1 - rows_span;
    if (!(std::abs(last - s.la2) <= kLatitudeTolerance)) {
        return fail("la1, la2, dj and nj disagree: la1 {} la2 {} dj {} nj {}", shortest_decimal(s.la1),
                    shortest_decimal(s.la2), shortest_decimal(s.dj), s.nj);
    }
    auto lead = lead_of(s);
    if (!lead) return fail(std::move(lead.error()));
    // Whole seconds in 64 bits cannot overflow; the written forms of dates stop at the year 9999.
    if (*lead > kLastValidTime - s.reference_time) {
        return fail("a lead of {} s puts the valid time beyond the year 9999", lead->count());
    }
    // Without the row count test, nj - 1 would wrap for an empty grid and the swaps would run
    // outside the list.
    if (northwards && s.nj > 1) {
        // North-up: swap rows end for end in place (the same list as a reversed copy, without one).
        const std::size_t ni = s.ni;
        for (std::size_t top = 0, bottom = s.nj - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(values.data() + top * ni, values.data() + (top + 1) * ni, values.data() + bottom * ni);
        }
    }

    GribField f;
    f.name = parameter_name(s.discipline, s.category, s.number);
    f.discipline = s.discipline;
    f.category = s.category;
    f.number = s.number;
    f.level = s.level;
    f.surface = s.surface;
    f.centre = s.centre;
    f.grid_template = s.grid_template;
    f.product_template = s.product_template;
    f.data_template = s.data_template;
    f.reference_time = s.reference_time;
    f.lead = *lead;
    f.valid_time = s.reference_time + *lead;
    f.fallback = fallback;
    f.values = std::move(values);
    f.ni = s.ni;
    f.nj = s.nj;
    f.la1 = la1;
    f.lo1 = longitude_from_minus_180(s.lo1);
    f.dj = s.dj;
    f.di = s.di;
    return f;
}

}  // namespace mrv::grib
