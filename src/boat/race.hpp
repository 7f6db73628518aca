#pragma once
// A race: one leg of the game's race list, with its start, finish, gates, zones and drawn
// course. A race is a plain value, built once and then only read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/time_forms.hpp"

namespace mrv::boat {

struct LatLon {
    double lat = 0.0;  // degrees north
    double lon = 0.0;  // degrees east
};

// Finite, |lat| <= 90 and |lon| <= 180.
bool is_sound_place(const LatLon& p);

// The side on which a boat leaves a gate's `from` end when it crosses the gate.
enum class Side : std::uint8_t { port = 0, starboard = 1, any = 2 };

// "port", "starboard", "any".
std::string_view side_text(Side side);

struct Gate {
    std::uint32_t group = 0;  // 1 or more; the gates of one group are alternatives
    std::optional<std::string> name;
    LatLon from;
    LatLon to;
    Side side = Side::any;
    std::optional<std::string> display;  // "buoy", "gate", "none" or any other text, as given
    bool enforced = true;  // false: drawn only, no mark of the route
    bool rhumb = false;  // a rhumb line rather than a great-circle arc
};

struct Waypoint {
    std::optional<std::string> name;
    double lat = 0.0;
    double lon = 0.0;
};

// A polygon the boat never enters.
struct RaceZone {
    std::optional<std::string> name;
    std::vector<LatLon> points;
};

enum class RaceStatus : std::uint8_t { running, upcoming, finished };

// "running", "upcoming", "finished".
std::string_view race_status_text(RaceStatus status);

struct Race {
    std::string id;
    std::string name;
    std::vector<std::string> boats;  // boat ids, in the order of the boat index
    std::optional<std::uint32_t> polar_id;
    LatLon start;
    Instant start_time{};
    LatLon finish;
    std::optional<double> finish_radius;  // NM; none: the race ends on its last enforced gate group
    std::vector<Waypoint> waypoints;
    std::vector<Gate> gates;  // by group, ascending
    std::vector<RaceZone> zones;
    std::vector<LatLon> course;  // as the game draws it: empty, or 2 to 1 000 points
    std::optional<Instant> end;
    std::optional<std::string> wind_grid;
};

// The first rule the race breaks, as a message; nothing when it is sound.
Result<void> check_race(const Race& race);

// The groups of the enforced gates, ascending, each once.
std::vector<std::uint32_t> gate_groups(const Race& race);

// The group whose line ends the race: none when the finish is a circle, else the highest
// group of the enforced gates (none without any).
std::optional<std::uint32_t> last_gate_group(const Race& race);

// The enforced gates of a group, in the race's order; pointers into the race.
std::vector<const Gate*> gates_of_group(const Race& race, std::uint32_t group);

// The marks between start and finish: the waypoints without enforced gates, else the `from`
// end of the first enforced gate of each group.
std::vector<LatLon> course_by_marks(const Race& race);

// The length in NM of the drawn course, or, without one, of start, marks and finish.
double course_nm(const Race& race);

// "finished" at or after the end time, else "running" at or after the start, else "upcoming".
RaceStatus race_status(const Race& race, Instant now);

}  // namespace mrv::boat
