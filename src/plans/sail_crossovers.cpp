#include "plans/sail_crossovers.hpp"

#include <algorithm>
#include <cmath>

namespace mrv::plans {
namespace {

struct Crossover {
    double distance = 0;
    std::optional<boat::Sail> sail;
};

// Searches one way (`sign` -1 down, +1 up) from `e` over at most `limit` degrees.
Crossover search(const search::BoatSetup& setup, double e, double tws, double limit, double sign) {
    // Written so that a limit that is not a number searches nothing.
    if (!(limit > 0)) return {0, std::nullopt};
    const boat::Sail s = setup.best_sail(e, tws);
    const auto sail_at = [&](double distance) { return setup.best_sail(e + sign * distance, tws); };

    double previous = 0;
    for (double k = 1;; k += 1) {
        const double d = std::min(k, limit);
        const boat::Sail coarse = sail_at(d);
        if (coarse != s) {
            const double tenths = std::max(1.0, std::floor((d - previous) * 10.0 + 1e-9));
            for (double j = 1; j <= tenths; j += 1) {
                const double fine = std::round((previous + j / 10.0) * 10.0) / 10.0;
                const boat::Sail found = sail_at(fine);
                if (found != s) return {fine, found};
            }
            return {d, coarse};
        }
        if (d >= limit) return {limit, std::nullopt};
        previous = d;
    }
}

}  // namespace

SailCrossovers sail_crossovers(const search::BoatSetup& setup, double twa, double tws, double span) {
    const double e = std::min(std::fabs(twa), 180.0);
    if (std::isnan(e)) return {};  // no angle to search from
    const Crossover below = search(setup, e, tws, std::min(span, e), -1.0);
    const Crossover above = search(setup, e, tws, std::min(span, 180.0 - e), 1.0);
    return {below.distance, below.sail, above.distance, above.sail};
}

}  // namespace mrv::plans
