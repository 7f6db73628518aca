#pragma once
// The polar file "mrv-polar/1": one boat's speed tables and constants, as the rules directory
// carries them. Read strictly (every key listed, nothing else), turned into the polar model and
// verified.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "boat/json_text.hpp"
#include "boat/payload.hpp"

namespace mrv::boat {

inline constexpr std::string_view kPolarFormat = "mrv-polar/1";

// The file's records, key for key.
struct PolarTimer {
    double seconds = 0;
    double speed = 0;
};

struct PolarCurve {
    PolarTimer low_wind;
    PolarTimer high_wind;
};

struct PolarFlat {
    std::optional<PolarTimer> standard;
    std::optional<PolarTimer> pro;
};

struct PolarManeuver {
    std::optional<PolarCurve> standard;
    std::optional<PolarCurve> pro;
    std::optional<PolarFlat> flat;
};

struct PolarPenalties {
    std::optional<std::pair<double, double>> wind_range;
    PolarManeuver tack;
    PolarManeuver gybe;
    PolarManeuver sail_change;
};

struct PolarAutosail {
    double change_above = 0;
    double bad_above = 0;
};

struct PolarFoils {
    double gain = 0;
    std::pair<double, double> twa;
    double twa_ramp = 0;
    std::pair<double, double> tws;
    double tws_ramp = 0;
};

struct PolarGain {
    double gain = 0;
};

using SpeedRows = std::vector<std::vector<double>>;

// The seven speed tables, knots by [twa index][tws index].
struct PolarSails {
    SpeedRows jib;
    SpeedRows spi;
    SpeedRows staysail;
    SpeedRows light_jib;
    SpeedRows code0;
    SpeedRows heavy_gnk;
    SpeedRows light_gnk;
};

struct PolarFile {
    std::string format;
    std::uint32_t polar_id = 0;
    std::optional<std::string> updated;
    double speed_ratio = 0;
    double ice_speed_ratio = 0;
    std::optional<double> max_speed;
    PolarAutosail autosail;
    PolarFoils foils;
    PolarGain hull_polish;
    PolarPenalties penalties;
    std::vector<double> twa;
    std::vector<double> tws;
    PolarSails sails;
};

struct PolarRead {
    PolarPayload payload;
    JsonText text;  // the whole file as read
};

// Reads, converts and verifies one polar file; `label` becomes the model's label.
// Errors: "reading <path>" (unreadable, not UTF-8, too large, not the record), "parsing <path>"
// (not one JSON value), "<path> is not a mrv-polar/1 file ..." (the tag), and the messages of
// polar_file_to_payload and check_polar.
Result<PolarRead> read_polar_file(const std::filesystem::path& path, std::string label);

// The polar model of a file's record, values unchanged.
Result<PolarPayload> polar_file_to_payload(PolarFile file, std::string label);

}  // namespace mrv::boat
