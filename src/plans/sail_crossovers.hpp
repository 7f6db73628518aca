#pragma once
// How far the boat can bear away or head up from a twa before its best sail changes.
#include <optional>

#include "boat/sail.hpp"
#include "search/boat_setup.hpp"

namespace mrv::plans {

struct SailCrossovers {
    double below = 0;  // degrees below |twa| at which another sail becomes best, or the range searched
    std::optional<boat::Sail> sail_below;  // that sail; none when no other was found
    double above = 0;  // likewise above
    std::optional<boat::Sail> sail_above;
};

// From |twa| (at most 180) at `tws`, down over at most `span` degrees (and not below 0) and up
// over at most `span` (and not above 180): whole degrees first, then tenths between the last
// two whole-degree probes.
SailCrossovers sail_crossovers(const search::BoatSetup& setup, double twa, double tws, double span);

}  // namespace mrv::plans
