#pragma once
// What the browser extension posts from the player's game tab, as the body reader takes it:
// the boat, the fleet around it, the boat's track, the game's wind update times and the
// extension's own status. Unknown keys are skipped; each record may also come as an array of its
// values in key order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.hpp"
#include "base/time_forms.hpp"

namespace mrv::api {

// Why the game link is off: `none` and `quiet` are the API's own, the others the extension's.
enum class Why : std::uint8_t { none = 0, closed = 1, left = 2, silent = 3, quiet = 4 };

std::string_view why_name(Why why);
json::Form<Why> why_form();

struct GameBoat {
    std::optional<std::string> user_id;
    std::optional<std::string> name;
    std::optional<std::string> race;
    double lat = 0;
    double lon = 0;
    std::optional<double> heading;
    std::optional<double> speed;
    std::optional<double> tws;
    std::optional<double> twa;
    std::optional<std::uint8_t> sail;
    std::optional<bool> autosail;
    std::optional<std::vector<std::string>> options;
    std::optional<double> stamina;
    std::optional<std::vector<std::int32_t>> gate_group_counters;
    Instant calc_time{};
    std::optional<std::string> source;
};

struct ExtensionStatus {
    std::string version;
    bool game_open = false;
    std::optional<Why> why;
    bool account = false;
    std::optional<std::string> player;
    bool boat = false;
};

struct TrackPoint {
    std::int64_t ts = 0;
    double lat = 0;
    double lon = 0;
    std::optional<std::string> tag;
};

struct FleetBoat {
    std::string user_id;
    std::optional<std::string> name;
    double lat = 0;
    double lon = 0;
    std::optional<double> heading;
    std::optional<double> speed;
    std::optional<double> twa;
    std::optional<double> tws;
    std::optional<std::uint8_t> sail;
    std::optional<std::string> kind;
    std::optional<std::string> state;
    std::optional<std::uint32_t> rank;
    std::optional<bool> team;
    std::optional<bool> followed;
    Instant calc_time{};
    std::optional<std::vector<TrackPoint>> track;
};

struct GameFleet {
    std::vector<FleetBoat> boats;
};

struct GameTrack {
    std::optional<std::string> user_id;
    std::string race;
    std::vector<TrackPoint> points;
};

struct GameWind {
    Instant last_wind_update{};
    std::optional<Instant> last_fine_wind_update;
};

const json::Record<GameBoat>& game_boat_record();
const json::Record<ExtensionStatus>& extension_status_record();
const json::Record<TrackPoint>& track_point_record();
const json::Record<FleetBoat>& fleet_boat_record();
const json::Record<GameFleet>& game_fleet_record();
const json::Record<GameTrack>& game_track_record();
const json::Record<GameWind>& game_wind_record();

}  // namespace mrv::api
