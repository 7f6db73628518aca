#include "plausible_polar.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mrv::polars {
namespace {

using boat::Sail;

// Where each sail does best: the angle, the width of its good range, and how much of the
// boat's speed it keeps far from that range.
struct SailShape {
    double centre;
    double width;
    double floor;
};

constexpr SailShape kShapes[boat::kSailCount] = {
    {50, 35, 0.55},  // jib
    {150, 40, 0.35},  // spi
    {70, 30, 0.60},  // staysail
    {55, 30, 0.60},  // light jib
    {95, 25, 0.55},  // code 0
    {125, 30, 0.45},  // heavy gennaker
    {115, 30, 0.45},  // light gennaker
};

double smoothstep(double lo, double hi, double x) {
    const double t = std::clamp((x - lo) / (hi - lo), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// How much of its speed the boat makes at an angle: nothing head to wind, half when close
// hauled, all of it on a reach, less running dead downwind.
double angle_share(double twa, bool multi) {
    constexpr double close_hauled = 40;
    const double peak = multi ? 105 : 115;
    const double running = multi ? 0.62 : 0.72;
    if (twa <= close_hauled) return 0.5 * (twa / close_hauled) * (twa / close_hauled);
    if (twa <= peak) {
        return 0.5 + 0.5 * std::sin(std::numbers::pi / 2 * (twa - close_hauled) / (peak - close_hauled));
    }
    const double r = (twa - peak) / (180 - peak);
    return 1 - (1 - running) * r * r;
}

// How much of its speed the boat makes in a wind: nothing in a calm, rising to all of it.
double wind_share(double tws, bool multi) { return 1 - std::exp(-tws / (multi ? 9.0 : 10.0)); }

// Light sails lose their edge as the wind rises; heavy ones gain it.
double wind_fit(Sail sail, double tws) {
    switch (sail) {
        case Sail::LightJib:
        case Sail::LightGnk: return 1.03 - 0.18 * smoothstep(8, 22, tws);
        case Sail::Staysail:
        case Sail::HeavyGnk: return 0.90 + 0.13 * smoothstep(14, 28, tws);
        default: return 1;
    }
}

double sail_speed(const BoatRecipe& recipe, Sail sail, double twa, double tws) {
    const bool multi = recipe.hull == "multi";
    const SailShape& s = kShapes[boat::sail_index(sail)];
    const double d = (twa - s.centre) / s.width;
    const double fit = s.floor + (1 - s.floor) * std::exp(-d * d);
    return angle_share(twa, multi) * wind_share(tws, multi) * fit * wind_fit(sail, tws);
}

double hundredths(double v) { return std::round(v * 100) / 100; }

boat::PolarTimer timer(double seconds, double speed) { return {seconds, speed}; }

boat::PolarManeuver maneuver(std::pair<double, double> seconds) {
    boat::PolarManeuver m;
    m.standard = boat::PolarCurve{timer(seconds.first, 0.5), timer(seconds.second, 0.5)};
    m.pro = boat::PolarCurve{timer(seconds.first, 0.7), timer(seconds.second, 0.7)};
    m.flat = boat::PolarFlat{timer(300, 0.5), timer(75, 0.5)};
    return m;
}

}  // namespace

std::vector<double> twa_axis(const BoatRecipe& recipe) {
    if (!recipe.twa.empty()) return recipe.twa;
    const int n = recipe.twa_points;
    const double first = n >= 40 ? 25 : n >= 24 ? 30 : 40;
    const double step = (180 - first) / (n - 2);
    // Whole degrees where the points are far apart, half degrees where they are close.
    const double grain = step >= 3 ? 1 : 0.5;
    std::vector<double> axis = {0};
    for (int k = 0; k <= n - 2; ++k) axis.push_back(std::round((first + step * k) / grain) * grain);
    return axis;
}

std::vector<double> tws_axis(const BoatRecipe& recipe) {
    if (!recipe.tws.empty()) return recipe.tws;
    const int m = recipe.tws_points;
    std::vector<double> axis = {0};
    for (int k = 1; k < m; ++k) {
        const double v = std::round(4 + 66 * std::pow(static_cast<double>(k - 1) / (m - 2), 1.4));
        axis.push_back(std::max(v, axis.back() + 1));
    }
    axis.back() = 70;
    return axis;
}

boat::PolarFile plausible_polar(const BoatRecipe& recipe) {
    boat::PolarFile f;
    f.format = std::string(boat::kPolarFormat);
    f.polar_id = recipe.polar_id;
    f.updated = recipe.captured;
    f.speed_ratio = 1.0;
    f.ice_speed_ratio = 0.3;
    f.max_speed = recipe.max_speed;
    f.autosail = {1.014, 1.02};
    f.foils = {recipe.foil_gain, recipe.foil_twa, 10, {16, 35}, 5};
    f.hull_polish = {1.003};
    f.penalties.wind_range = std::pair{10.0, 30.0};
    f.penalties.tack = maneuver(recipe.tack_seconds);
    f.penalties.gybe = maneuver(recipe.tack_seconds);
    f.penalties.sail_change = maneuver(recipe.sail_seconds);
    f.twa = twa_axis(recipe);
    f.tws = tws_axis(recipe);

    boat::SpeedRows boat::PolarSails::*const tables[] = {&boat::PolarSails::jib,      &boat::PolarSails::spi,
                                                         &boat::PolarSails::staysail, &boat::PolarSails::light_jib,
                                                         &boat::PolarSails::code0,    &boat::PolarSails::heavy_gnk,
                                                         &boat::PolarSails::light_gnk};

    // The model's shape first, then scaled so that the top cell is the boat's maximum speed.
    double top = 0;
    for (std::size_t s = 0; s < boat::kSailCount; ++s) {
        boat::SpeedRows& rows = f.sails.*tables[s];
        rows.assign(f.twa.size(), std::vector<double>(f.tws.size(), 0));
        for (std::size_t r = 0; r < f.twa.size(); ++r) {
            for (std::size_t c = 0; c < f.tws.size(); ++c) {
                rows[r][c] = sail_speed(recipe, static_cast<Sail>(s + 1), f.twa[r], f.tws[c]);
                top = std::max(top, rows[r][c]);
            }
        }
    }
    const double scale = recipe.max_speed / top;
    for (std::size_t s = 0; s < boat::kSailCount; ++s) {
        for (auto& row : f.sails.*tables[s]) {
            for (double& v : row) v = v == top ? recipe.max_speed : hundredths(v * scale);
        }
    }

    // Backwards close to the wind: at the tightest angle sailed, from 30 knots of wind on,
    // down to the sail's lowest speed at 70 knots.
    for (const auto& [sail, lowest] : recipe.backwards) {
        std::vector<double>& row = (f.sails.*tables[boat::sail_index(sail)])[1];
        for (std::size_t c = 0; c < f.tws.size(); ++c) {
            if (f.tws[c] > 30) row[c] = hundredths(lowest * (f.tws[c] - 30) / 40);
        }
    }
    return f;
}

nlohmann::ordered_json boat_index_document(const std::vector<BoatRecipe>& boats) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const BoatRecipe& b : boats) {
        entries.push_back({{"id", b.id},
                           {"name", b.name},
                           {"class", b.class_name},
                           {"hull", b.hull},
                           {"polarId", b.polar_id},
                           {"format", "current"},
                           {"status", "current"},
                           {"staminaCoefficient", nullptr},
                           {"captured", b.captured},
                           {"file", "boats/" + b.id + ".json"}});
    }
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["version"] = 1;
    doc["description"] =
        "The boats of the game that the router knows: for each, its id, display name, class, hull, the game's "
        "polar id, its polar file and its stamina facts; and the game rules file used by default.";
    doc["gameRules"] = "game/vr-v2.json";
    doc["boats"] = std::move(entries);
    return doc;
}

}  // namespace mrv::polars
