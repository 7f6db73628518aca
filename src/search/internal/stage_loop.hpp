#pragma once
// The engine of every route search: isochrone after isochrone, each stage picks its time step,
// expands every state of the front on the data-parallel pool, prunes the candidates per leg,
// and keeps the survivors as the next front, until a state arrives at the last mark, the time
// limit or the end of the wind is reached, no state survives, or the search is stopped. The
// route is then rebuilt from the parent links with a point at every mark crossing.
#include <cstdint>
#include <optional>
#include <span>

#include "search/boat_setup.hpp"
#include "search/leg.hpp"
#include "search/search_control.hpp"
#include "search/search_result.hpp"
#include "search/search_settings.hpp"
#include "search/search_start.hpp"
#include "search/start_order.hpp"
#include "wind/wind_source.hpp"

namespace mrv::search {

// Fills `result`; every outcome is its end reason. The legs are the marks in the order they
// are passed, at least one, at most 256. Keeps the control's live progress (if any) current
// and reads its stop token once a stage.
void run_stages(SearchResult& result, const BoatSetup& boat, const wind::WindSource& wind, const SearchStart& start,
                std::span<const Leg> legs, const SearchSettings& settings, const StartOrder& start_order,
                const SearchControl& control = {});

// The time arithmetic of the stage loop: which step a stage takes, where it ends, how many
// sectors and pieces it has, and what the night windows ask of it.

// The step of the first tier whose end lies beyond `elapsed` seconds; past the last tier its
// step; 1 800 s without tiers.
double tier_step(std::span<const StepTier> tiers, double elapsed);

// The end of a stage that begins at t: the next multiple (counted from 1970) of the aligning
// step after t + 1e-6, capped at the limit. The aligning step is firstStep on the first stage
// (t at most the start time + 1e-6) when firstStep > 0, else the tier step.
double aligned_next(double t, double start_time, double tier, const SearchSettings& settings, double limit);

// The next multiple of `step` after t + 1e-6.
double next_multiple(double t, double step);

// The earliest window start or end strictly between t + 1e-6 and next - 1e-6, else next.
double night_boundary(std::span<const NightWindow> windows, double t, double next);

// min(maxSectors, sectors + i * sectorGrowth), scaled up by min(sectorStep / step, 4) when the
// effective step is shorter than sectorStep.
std::uint64_t stage_sectors(const SearchSettings& settings, std::uint64_t isochrones, double effective_step);

struct StagePieces {
    std::uint64_t count = 1;
    double length = 0;  // seconds
};

// The step cut into equal pieces of at most `substep` (one piece when it is not longer).
StagePieces stage_pieces(double step, double substep);

struct NightFlags {
    bool in_night = false;  // the stage starts strictly inside a window
    bool limits_orders = false;  // the night allows a number of orders
    std::uint8_t orders = 0;  // that number
    bool ends_inside = false;  // the stage ends before the window does
    std::uint64_t levels = 1;  // night-order levels of the stage's archives
};

// The flags of a stage from t to next. None on the first stage of a search whose start holds
// no order.
NightFlags night_flags(const std::optional<NightRule>& night, double t, double next, std::uint64_t isochrones,
                       bool start_order_none);

}  // namespace mrv::search
