#pragma once
// Whether a search toward a point mark that did not arrive was held back by land: its fronts
// stopped closing on the mark while land lay between them and it. The folded progress keeps
// every front near the straight way to the mark, so a route that must first sail away from it
// (round a peninsula) is never found; such a search is worth running again in another form.
#include "land/land_index.hpp"
#include "search/leg.hpp"
#include "search/search_result.hpp"

namespace mrv::search {

// True when the nearest any state came to the leg's mark was not bettered by a nautical mile
// over the last quarter of the search's time, and the straight line from that nearest state
// to the mark crosses land. False for a search of fewer than four isochrones.
bool stalled_behind_land(const SearchResult& result, const Leg& leg, const land::LandIndex& land);

}  // namespace mrv::search
