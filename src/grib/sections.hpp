#pragma once
// The header of a GRIB2 message, read from its sections in place: everything but the values.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "base/error.hpp"

namespace mrv::grib {

using UtcTime = std::chrono::sys_seconds;
using Bytes = std::span<const std::uint8_t>;

struct GribSections {
    std::uint8_t discipline = 0;
    std::uint64_t total_length = 0;
    std::uint16_t centre = 0;
    std::uint16_t subcentre = 0;
    UtcTime reference_time{};
    std::uint32_t grid_points = 0;
    std::uint16_t grid_template = 0;
    std::uint32_t ni = 0;
    std::uint32_t nj = 0;
    double la1 = 0, lo1 = 0, la2 = 0, lo2 = 0, di = 0, dj = 0;
    std::uint8_t scan_mode = 0;
    std::uint16_t product_template = 0;
    std::uint8_t category = 0;
    std::uint8_t number = 0;
    std::uint8_t process = 0;
    std::uint8_t time_unit = 0;
    std::uint32_t forecast_time = 0;
    std::uint8_t surface = 0;
    std::optional<double> level;
    std::optional<UtcTime> period_end;
    std::uint32_t values_count = 0;
    std::uint16_t data_template = 0;
    // The start of section 5 shared by the integer packings (see `is_integer_packing`):
    // value = (reference + packed * 2^binary_scale) / 10^decimal_scale.
    float reference_value = 0;
    std::int32_t binary_scale = 0;
    std::int32_t decimal_scale = 0;
    std::uint8_t bits_per_value = 0;
    std::uint8_t bitmap = 0;
    std::uint64_t bitmap_at = 0;  // the first octet of section 6 in the message
    // Section 7: its first octet's offset in the message and its length (0 when not reached).
    std::uint64_t data_at = 0;
    std::uint64_t data_length = 0;
};

// Simple, complex (with or without spatial differencing), JPEG 2000, PNG and CCSDS packing,
// under their current and their older numbers: integers of at most 32 bits scaled alike.
bool is_integer_packing(std::uint16_t data_template);

// The widest integer that these packings can carry.
inline constexpr unsigned kMaxBitsPerValue = 32;

// Walks the sections of one message (sections 0 to 6; section 7 is the decoder's).
Result<GribSections> read_sections(Bytes bytes);

// Seven octets: year (two octets), month, day, hour, minute, second.
Result<UtcTime> read_reference_time(Bytes octets);

}  // namespace mrv::grib
