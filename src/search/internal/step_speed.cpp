/*
 * Looks up sail speeds at a wind angle and strength, choosing dense tables when the boat has them
 * and otherwise the polar, where the allowed sails are compared one by one.
 */
#include "search/internal/step_speed.hpp"

#include "boat/speed_model.hpp"

namespace mrv::search {

TableSpeedAt table_speed_at(const BoatSetup& setup, double twa, double tws, std::uint8_t sail) {
    // The empty bracket is only a placeholder, since without tables the call goes on to
    // polar_speed_at.
    if (setup.tables() == nullptr) return table_speed_at(setup, TableBracket{}, twa, tws, sail);
    return table_speed_at(setup, table_bracket(twa, tws), twa, tws, sail);
}

TableSpeedAt polar_speed_at(const BoatSetup& setup, double twa, double tws, std::uint8_t sail) {
    TableSpeedAt out;
    const boat::SailSpeeds s = boat::sail_speeds(*setup.boat, static_cast<float>(std::fabs(twa)),
                                                 static_cast<float>(tws), setup.options, setup.clamp);
    float best_raw = 0.0f;
    std::size_t best = 0;  // Jib
    bool found = false;
    for (std::size_t i = 0; i < boat::kSailCount; ++i) {
        if ((setup.allowed & (1u << i)) == 0) continue;
        // Ranking uses raw speeds because capped ones could tie.
        if (s.raw[i] > best_raw) {
            best_raw = s.raw[i];
            best = i;
            found = true;
        }
    }
    // Sails are numbered from 1 while the arrays start at 0.
    out.best_sail = static_cast<std::uint8_t>(best + 1);
    out.best = found ? s.speeds[best] : 0.0;
    // A sail number outside the range gives 0 instead of reading past the array.
    out.speed = sail >= 1 && sail <= boat::kSailCount ? s.speeds[sail - 1] : 0.0;
    return out;
}

}  // namespace mrv::search
