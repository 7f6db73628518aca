#pragma once
// The true wind angles a state tries: a coarse sweep between the best upwind and downwind
// angles of the wind, made fine near both ends and around the angle the boat sails now.
#include <cstddef>
#include <vector>

#include "search/search_settings.hpp"

namespace mrv::search {

struct TwaRange {
    double lo = 0;  // degrees; lo > hi leaves no angle to try
    double hi = 0;
};

// The column of the speed table for a wind speed: round(max(tws, 0) / 0.1) in float, at most 700.
std::size_t twa_column(double tws);

// From a wind's angles of best upwind and downwind VMG: lo at least fineStep, hi at most 180,
// both whole with wholeDegrees.
TwaRange twa_range(float up_twa, float down_twa, const SearchSettings& settings);

// Fills `out` (cleared first) with the angles of the range: every twaStep from lo and hi itself,
// every fineStep within fineSpan of lo, of hi and of |current twa|, each inside the range;
// rounded with wholeDegrees, sorted, and a value closer than 0.05 to the one kept before it
// dropped. An empty range gives no angle.
void twa_list(const TwaRange& range, double current_twa, const SearchSettings& settings, std::vector<double>& out);

// The same with the caller's scratch list, so that a state's list asks nothing of the allocator
// once both lists have grown.
void twa_list(const TwaRange& range, double current_twa, const SearchSettings& settings, std::vector<double>& out,
              std::vector<double>& scratch);

}  // namespace mrv::search
