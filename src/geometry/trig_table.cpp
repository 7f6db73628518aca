#include "geometry/trig_table.hpp"

namespace mrv::geometry {

TrigTable build_trig_table() {
    TrigTable t;
    for (std::size_t i = 0; i < kTrigEntries; ++i) {
        // The same angle and conversion as a computed twa of that value.
        const double twa = (static_cast<double>(i) - 1800.0) / 10.0;
        const double r = twa * kDegToRad;
        t[i] = {std::sin(r), std::cos(r)};
    }
    return t;
}

}  // namespace mrv::geometry
