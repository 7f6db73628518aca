#pragma once
// The ten common forecast variables. The catalogue records a message under the GRIB name and
// level of its variable, whatever the model; the archive names its file after the alias.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::fetch {

struct Variable {
    std::string_view key;
    std::string_view grib_name;
    std::string_view level;
    std::string_view alias;

    friend bool operator==(const Variable&, const Variable&) = default;
};

inline constexpr std::array<Variable, 10> kVariables{{
    {"ugrd10", "UGRD", "10 m above ground", "UGRD_10m"},
    {"vgrd10", "VGRD", "10 m above ground", "VGRD_10m"},
    {"prmsl", "PRMSL", "mean sea level", "PRMSL_msl"},
    {"gust", "GUST", "surface", "GUST_sfc"},
    {"tmp2", "TMP", "2 m above ground", "TMP_2m"},
    {"tcdc", "TCDC", "entire atmosphere", "TCDC_atm"},
    {"prate", "PRATE", "surface", "PRATE_sfc"},
    {"csnow", "CSNOW", "surface", "CSNOW_sfc"},
    {"apcp", "APCP", "surface", "APCP_sfc"},
    {"asnow", "ASNOW", "surface", "ASNOW_sfc"},
}};

// By key, ignoring ASCII case, untrimmed.
std::optional<Variable> variable_by_key(std::string_view key);

// By GRIB name and level, both exact.
std::optional<Variable> variable_by_grib(std::string_view grib_name, std::string_view level);

// The variables of the known keys, in order; unknown keys are skipped.
std::vector<Variable> known_variables(std::span<const std::string_view> keys);
std::vector<Variable> known_variables(std::span<const std::string> keys);

// The display fields among them (clouds, temperature, rain, snow), in order; wind, pressure
// and gusts are not display fields.
std::vector<Variable> keep_display_variables(std::span<const Variable> variables);

}  // namespace mrv::fetch
