#pragma once
// What a run makes of each lead's decoded fields: the checks against the run's cycle and grid,
// and the 16-bit forms written into the lead's places in the run's lists.
#include <cstdint>
#include <span>

#include "base/error.hpp"
#include "wind/lat_lon_grid.hpp"
#include "wind/lead_fields.hpp"
#include "wind/lead_scale.hpp"
#include "wind/utc_time.hpp"

namespace mrv::wind {

// The lead in hours after the cycle, when the fields are UGRD and VGRD of the cycle at one
// whole-hour lead on `grid`, with pressure of the same lead and grid when `keep_msl`.
Result<std::uint32_t> check_lead(UtcTime cycle, const LatLonGrid& grid, bool keep_msl, const LeadFields& e);

// Gives a field's values back to the heap, its size included.
void release_values(grib::GribField& f);

// One lead's places in a run's lists, each as long as the fields' values; `msl` empty when the
// run keeps no pressure.
struct LeadPlaces {
    std::span<std::int16_t> u, v, msl;
};

// Encodes the wind with the lead's scale, and the pressure when it has places, into `to`,
// releasing each field's values once written; the lead's scale.
LeadScale encode_lead(LeadFields& e, const LeadPlaces& to);

}  // namespace mrv::wind
