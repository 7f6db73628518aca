#pragma once
// The body of POST /api/route as the reader takes it: every key of every object in table order,
// none where the page leaves a key out. What the values mean is checked afterwards.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json_reader.hpp"
#include "base/time_forms.hpp"

namespace mrv::api {

struct Position {
    double lat = 0;
    double lon = 0;
};

struct Via {
    double lat = 0;
    double lon = 0;
    std::optional<std::uint32_t> gate;
    bool passed = false;
};

// A step tier: the end in hours after the start (none: open), then the step in minutes.
using StepPair = std::pair<std::optional<double>, double>;

struct SettingsBody {
    std::optional<std::vector<StepPair>> steps;
    std::optional<std::uint64_t> sectors;
    std::optional<std::uint64_t> max_sectors;
    std::optional<std::uint64_t> labels;
    std::optional<bool> tack_key;
    std::optional<double> fan;
    std::optional<double> box_margin;
    std::optional<double> lat_min;
    std::optional<double> lat_max;
    std::optional<double> refine;
    std::optional<double> substep;
    std::optional<double> order_cost;
    std::optional<bool> whole_degrees;
    std::optional<bool> course;
    std::optional<double> mark_step;
    std::optional<bool> midpoint;
    std::optional<std::uint32_t> wind_step;
};

struct WindowBody {
    Instant from{};
    Instant to{};
};

struct NightBody {
    std::vector<WindowBody> windows;  // absent: none
    std::optional<std::uint8_t> orders;
    std::optional<bool> compare;
};

struct RouteBody {
    std::string boat;
    std::string options;
    std::optional<std::string> sail;
    std::optional<std::string> tack;
    std::optional<double> stamina;
    Position from;
    Position to;
    std::optional<double> radius;
    std::optional<double> via_radius;
    std::optional<std::string> time;
    std::optional<double> days;
    std::optional<std::string> model;
    std::optional<std::string> cycle;
    std::optional<bool> clamp;
    std::optional<std::string> gybe_rule;
    std::optional<bool> simple;
    std::optional<bool> no_stamina;
    std::optional<std::vector<Via>> via;
    std::optional<std::string> race;
    std::optional<std::string> isochrones;
    std::optional<bool> no_land;
    std::optional<SettingsBody> settings;
    std::optional<NightBody> night;
    std::optional<std::uint64_t> dest_after;
    std::optional<std::string> live;
};

const json::Record<Position>& position_record();
const json::Record<SettingsBody>& settings_body_record();
const json::Record<NightBody>& night_body_record();
const json::Record<RouteBody>& route_body_record();

}  // namespace mrv::api
