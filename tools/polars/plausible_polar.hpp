#pragma once
// Plausible polars for the packaged boats: the game's own speed tables are not ours to ship, so
// each boat gets tables of the right shape and size from a simple sailing model. Speeds rise
// with the wind, peak on a reach and fall to 0 head to wind; each boat's top speed is its
// stated maximum speed exactly; a few sails go slightly backwards close to the wind in strong
// wind, as some of the game's tables do.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "boat/polar_file.hpp"
#include "boat/sail.hpp"

namespace mrv::polars {

struct BoatRecipe {
    std::string id;
    std::string name;
    std::string class_name;
    std::string hull;  // "mono" or "multi"
    std::uint32_t polar_id = 0;
    std::string captured;  // YYYY-MM-DD
    double max_speed = 0;  // knots: the largest speed of the seven tables
    int twa_points = 0;
    int tws_points = 0;
    std::pair<double, double> tack_seconds;  // low wind, high wind (tack and gybe)
    std::pair<double, double> sail_seconds;  // the same for a sail change
    double foil_gain = 1.04;
    std::pair<double, double> foil_twa{80, 160};
    // Sails that go backwards close to the wind in strong wind, with their lowest speed.
    std::vector<std::pair<boat::Sail, double>> backwards;
    // Axes given whole; otherwise made from the point counts.
    std::vector<double> twa;
    std::vector<double> tws;
};

// The sixteen packaged boats, in the index's order.
const std::vector<BoatRecipe>& packaged_boats();

// The axes of a boat: given, or made from its point counts (0 to 180 degrees, 0 to 70 knots,
// denser where the speed changes most).
std::vector<double> twa_axis(const BoatRecipe& recipe);
std::vector<double> tws_axis(const BoatRecipe& recipe);

// The whole polar file of a boat.
boat::PolarFile plausible_polar(const BoatRecipe& recipe);

// The index of the packaged boats, keys in their stated order.
nlohmann::ordered_json boat_index_document(const std::vector<BoatRecipe>& boats);

}  // namespace mrv::polars
