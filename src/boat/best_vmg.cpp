/*
 * Steps through the wind angles at one wind speed and keeps three running records: top speed, best
 * upwind and best downwind component. Each step picks the fastest allowed sail, applies the speed
 * factor and then the cap, and offers that one speed to all three. The comparisons are strict, so
 * the smallest angle wins a tie.
 */
#include "boat/best_vmg.hpp"

#include <cmath>

#include "boat/speed_model.hpp"
#include "geometry/geodesy.hpp"

namespace mrv::boat {

BestVmg best_vmg(const Boat& boat, float tws, Options options, bool cap) {
    BestVmg out;
    out.tws = tws;
    const float t = std::fabs(tws);
    const AxisBracket bt = bracket_axis(boat.tws, t);
    const SailMask allowed = allowed_sails(options);
    bool have_up = false;
    bool have_down = false;
    // Counting in whole steps keeps rounding errors from adding up over the scan.
    for (int i = 0; i <= 1800; ++i) {
        const float twa = static_cast<float>(i) * 0.1f;
        const AxisBracket ba = bracket_axis(boat.twa, twa);
        const float factor = speed_factor(boat, foil_factor(boat, twa, t, options), options);

        // The fastest allowed sail, as boat_speed chooses it.
        Sail sail = Sail::Jib;
        // Starting from 0 with a strict comparison, a sail with zero or NaN speed is not chosen;
        // if no sail beats 0, Jib stays with speed 0.
        float table = 0.0f;
        for (std::size_t s = 0; s < kSailCount; ++s) {
            const Sail candidate = static_cast<Sail>(s + 1);
            if ((allowed & sail_bit(candidate)) == 0) continue;
            const float v = table_speed(boat, candidate, ba, bt);
            if (v > table) {
                table = v;
                sail = candidate;
            }
        }
        const float raw = table * factor;
        const bool capped = cap && boat.max_speed && raw > *boat.max_speed;
        const float speed = capped ? *boat.max_speed : raw;

        if (i == 0 || speed > out.top_speed) {
            out.top_twa = twa;
            out.top_speed = speed;
            out.top_sail = sail;
            out.top_capped = capped;
        }
        const float vmg = std::cos(twa * geometry::kDegToRadF32) * speed;
        if (vmg > 0.0f && (!have_up || vmg > out.up_vmg)) {
            have_up = true;
            out.up_twa = twa;
            out.up_vmg = vmg;
            out.up_speed = speed;
            out.up_sail = sail;
        }
        if (vmg < 0.0f && (!have_down || vmg < out.down_vmg)) {
            have_down = true;
            out.down_twa = twa;
            out.down_vmg = vmg;
            out.down_speed = speed;
            out.down_sail = sail;
        }
    }
    // Downwind components are negative during the scan, where the lowest is best; the sign is
    // turned once at the end.
    if (have_down) out.down_vmg = -out.down_vmg;
    return out;
}

}  // namespace mrv::boat
