#pragma once
// The input of a route search, checked before the search starts: positions that the geometry
// can work with, marks that can be passed, and settings that make sense. A bad value is an
// error that names it, never a fatal end inside the search or an answer made of nonsense.
#include <span>
#include <vector>

#include "base/error.hpp"
#include "gates/search_mark.hpp"
#include "search/boat_setup.hpp"
#include "search/search_control.hpp"
#include "search/search_result.hpp"
#include "search/search_settings.hpp"
#include "search/search_start.hpp"
#include "wind/wind_source.hpp"

namespace mrv::search {

// Longitudes stay continuous along a route, each taken near the start's: one turn beyond either
// side of the date line is the most a start or a mark may lie from the usual range.
inline constexpr double kMaxSearchLongitude = 540;

// The settings' bounds where they are clamped: sectors of any isochrone and states a cell keeps.
inline constexpr std::uint64_t kMinSectors = 36;
inline constexpr std::uint64_t kMaxSectors = 12'000;
inline constexpr std::uint64_t kMaxLabels = 16;
inline constexpr double kMinFan = 10;
inline constexpr double kMaxFan = 180;
// Below this a step no longer moves the clock of a search on: it is refused.
inline constexpr double kMinStepSeconds = 1;

// Positions finite and on the globe, radii finite and not negative, every gate group with a
// line; the first bad value found is the error.
Result<void> check_search_input(const SearchStart& start, std::span<const gates::SearchMark> marks);

// The settings with the counts clamped (sectors, their growth and bound, labels, fan), or an
// error naming the first setting that cannot make sense (a step that is not positive, no step
// at all, angles and times that are not numbers, latitude bounds the wrong way round).
Result<SearchSettings> sound_settings(const SearchSettings& settings);

// A gate line whose ends coincide cannot be crossed: a group of such lines only is passed as
// the point it is, a waypoint of the gate targets' radius; other such lines are left out of
// their group. Marks without such a line come back as they are.
std::vector<gates::SearchMark> passable_marks(std::span<const gates::SearchMark> marks, double gate_radius);

}  // namespace mrv::search
