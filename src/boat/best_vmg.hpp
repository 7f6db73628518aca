#pragma once
// The scan of every true wind angle, 0 to 180 by 0.1 degree, at one wind speed: the top speed,
// and the best velocity made good upwind and downwind, each on the fastest allowed sail.
#include "boat/boat.hpp"
#include "boat/options.hpp"
#include "boat/sail.hpp"

namespace mrv::boat {

struct BestVmg {
    float tws = 0;  // as asked
    float top_twa = 0;
    float top_speed = 0;
    Sail top_sail = Sail::Jib;
    bool top_capped = false;
    float up_twa = 0;  // none upwind: 0, 0, 0, Jib
    float up_vmg = 0;
    float up_speed = 0;
    Sail up_sail = Sail::Jib;
    float down_twa = 180;  // none downwind: 180, 0, 0, Jib
    float down_vmg = 0;  // positive
    float down_speed = 0;
    Sail down_sail = Sail::Jib;
};

BestVmg best_vmg(const Boat& boat, float tws, Options options, bool cap);

}  // namespace mrv::boat
