/*
 * Builds each schedule from inclusive runs of evenly spaced hours. Where the step grows partway, a
 * second run is appended that starts one new step after the first one ends (144 then 150, 78 then
 * 81), so the list stays ascending without duplicates and needs no sort.
 */
#include "fetch/lead_hours.hpp"

namespace mrv::fetch {
namespace {

// first, first + step, ... up to and including last.
void append_every(LeadList& leads, std::uint32_t first, std::uint32_t last, std::uint32_t step) {
    // The step must be above 0 and last + step must fit in 32 bits, or the loop would not end.
    for (std::uint32_t h = first; h <= last; h += step) leads.push_back(h);
}

LeadList every(std::uint32_t first, std::uint32_t last, std::uint32_t step) {
    LeadList leads;
    append_every(leads, first, last, step);
    return leads;
}

}  // namespace

LeadList gfs_lead_hours(std::uint32_t) { return every(0, 384, 3); }

LeadList ecmwf_ifs_lead_hours(std::uint32_t cycle_hour) {
    LeadList leads = every(0, 144, 3);
    // Only the 00 and 12 UTC runs go on to 15 days.
    if (cycle_hour % 12 == 0) append_every(leads, 150, 360, 6);
    return leads;
}

LeadList ecmwf_aifs_lead_hours(std::uint32_t) { return every(0, 360, 6); }

LeadList aigfs_lead_hours(std::uint32_t) { return every(0, 384, 6); }

LeadList gdps_lead_hours(std::uint32_t) { return every(0, 240, 3); }

LeadList icon_eu_lead_hours(std::uint32_t cycle_hour) {
    if (cycle_hour % 6 != 0) return every(0, 30, 1);
    LeadList leads = every(0, 78, 1);
    append_every(leads, 81, 120, 3);
    return leads;
}

DelayMinutes ecmwf_ifs_delay_minutes(std::uint32_t cycle_hour) {
    // In hours: 7:33 to 7:36 after a 00 or 12 UTC cycle, 6:26 to 6:29 after the others.
    return cycle_hour % 12 == 0 ? DelayMinutes{453, 456} : DelayMinutes{386, 389};
}

}  // namespace mrv::fetch
