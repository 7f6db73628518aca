#pragma once
// What one search starts from; the leg searches each work on a copy.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gates/search_mark.hpp"
#include "search/search_node.hpp"

namespace mrv::land {
class LandIndex;
}

namespace mrv::gates {
class ZoneSet;
}

namespace mrv::search {

struct NightWindow {
    double start = 0;  // seconds since 1970
    double end = 0;
};

struct NightRule {
    std::vector<NightWindow> windows;
    std::optional<std::uint8_t> orders;  // allowed inside a window, 0..15; none for any number
};

struct SearchStart {
    std::optional<double> tier_origin;  // the step tiers count from here; the start time when none
    FrontPoint start;
    std::vector<gates::GateGroup> obstacles;  // lines a step must not cross
    std::shared_ptr<const land::LandIndex> land;  // null: land is ignored
    std::shared_ptr<const gates::ZoneSet> zones;  // null: no restricted zone
    double destination_lat = 0;  // used when there is no mark
    double destination_lon = 0;
    double destination_radius = 0;  // NM; also the radius of every gate target
    std::optional<gates::GateGroup> destination_gate;
    std::optional<gates::GateGroup> passed_gate;  // passed just before the start, not to be crossed again
    double time_limit = 0;  // seconds since 1970
    std::optional<NightRule> night;
    bool first_best_sail = false;  // first isochrone: each candidate takes the best sail
    bool first_candidate_state = false;  // first isochrone: each candidate's tack and twa become the state's
};

}  // namespace mrv::search
