#pragma once
// One decoded GRIB2 message: its names, times and grid, and the values north-up, west to east.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "grib/sections.hpp"

namespace mrv::grib {

using Lead = std::chrono::seconds;

struct GribField {
    std::string name;
    std::uint8_t discipline = 0;
    std::uint8_t category = 0;
    std::uint8_t number = 0;
    std::optional<double> level;
    std::uint8_t surface = 0;
    std::uint16_t centre = 0;
    std::uint16_t grid_template = 0;
    std::uint16_t product_template = 0;
    std::uint16_t data_template = 0;
    UtcTime reference_time{};
    Lead lead{};
    UtcTime valid_time{};
    bool fallback = false;
    std::vector<float> values;  // ni x nj, row 0 northernmost, each row west to east
    std::uint32_t ni = 0;
    std::uint32_t nj = 0;
    double la1 = 0;  // latitude of row 0
    double lo1 = 0;  // longitude of column 0, in [-180, 180)
    double dj = 0;  // row r lies at la1 - r * dj
    double di = 0;  // column c lies at lo1 + c * di
};

// The short name of a parameter, or "discipline.category.number" when it has none.
std::string parameter_name(std::uint8_t discipline, std::uint8_t category, std::uint8_t number);

// The span from the reference time to the forecast time.
Result<Lead> lead_of(const GribSections& sections);

// Checks the grid against the values, turns them north-up and names the field.
Result<GribField> build_field(const GribSections& sections, std::vector<float> values, bool fallback);

}  // namespace mrv::grib
