#pragma once
// Writes one-message GRIB2 files through ecCodes' encoder: any parameter, regular
// latitude-longitude grid, scanning mode, product template 4.0 or 4.8, time unit, level
// and packing. Values are given in the message's own scanning order; NaN marks a missing
// point (the message then carries a bitmap).
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace mrv::grib_writer {

enum class Packing { simple, complex, jpeg, png, ccsds };

inline constexpr std::array kPackings{Packing::simple, Packing::complex, Packing::jpeg, Packing::png, Packing::ccsds};

// "simple", "complex", "jpeg", "png", "ccsds".
std::string_view packing_name(Packing packing);

// Year, month, day, hour, minute, second.
using DateTime = std::array<int, 6>;

struct MessageRecipe {
    // Parameter (GFS 10 m u-wind by default).
    int discipline = 0;
    int category = 2;
    int number = 2;
    int centre = 7;
    DateTime reference{2026, 9, 10, 6, 0, 0};
    // Product: template 0, or 8 when `period_end` is set.
    int time_unit = 1;  // code table 4.4
    long forecast_time = 0;
    std::optional<DateTime> period_end;
    int surface = 103;
    std::optional<long> level_value = 10;  // none: missing
    int level_factor = 0;
    // Grid (template 3.0). la1/lo1 are the first point in scanning order; la2/lo2 follow.
    long ni = 4;
    long nj = 3;
    double la1 = 90;
    double lo1 = 0;
    double di = 1;
    double dj = 1;
    int scan_mode = 0;  // flag table 3.4: 0x80, 0x40, 0x20, 0x10
    // Data.
    Packing packing = Packing::simple;
    long bits_per_value = 16;
    long decimal_scale = 0;
    std::vector<double> values;  // ni x nj in scanning order
};

// The bytes of one message.
Result<std::vector<std::uint8_t>> write_message(const MessageRecipe& recipe);

// The smallest grid that the PNG packing is written for (see write_message).
inline constexpr long kMinPngPoints = 2048;

// One message into a file (created or replaced).
Result<void> write_file(const MessageRecipe& recipe, const std::filesystem::path& path);

// The bytes of one of ecCodes' samples as they are ("GRIB1", "regular_gg_sfc_grib2", ...).
Result<std::vector<std::uint8_t>> sample_message(const std::string& sample);

// A smooth field of ni x nj values between about -amplitude and amplitude.
std::vector<double> wavy_values(long ni, long nj, double amplitude, double phase = 0);

}  // namespace mrv::grib_writer
