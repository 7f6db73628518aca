#pragma once
// The engine of every route search: isochrone after isochrone, each stage picks its time step,
// expands every state of the front on the data-parallel pool, prunes the candidates per leg,
// and keeps the survivors as the next front, until a state arrives at the last mark, the time
// limit or the end of the wind is reached, no state survives, or the search is stopped. The
// route is then rebuilt from the parent links with a point at every mark crossing.
#include <span>

#include "search/boat_setup.hpp"
#include "search/leg.hpp"
#include "search/search_control.hpp"
#include "search/search_result.hpp"
#include "search/search_settings.hpp"
#include "search/search_start.hpp"
#include "search/start_order.hpp"
#include "wind/wind_source.hpp"

namespace mrv::route {

// Fills `result`; every outcome is its end reason. The legs are the marks in the order they
// are passed, at least one, at most 256. Keeps the control's live progress (if any) current
// and reads its stop token once a stage.
void run_stages(SearchResult& result, const BoatSetup& boat, const WindSource& wind, const SearchStart& start,
                std::span<const Leg> legs, const SearchSettings& settings, const StartOrder& start_order,
                const SearchControl& control = {});

}  // namespace mrv::route
