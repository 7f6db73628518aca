#pragma once
// The lead hours of each model's runs by cycle hour (0 to 23), and the ECMWF IFS publication
// delays, which differ between its long and short runs.
#include <cstdint>

#include "fetch/lead_list.hpp"
#include "fetch/model.hpp"

namespace mrv::fetch {

LeadList gfs_lead_hours(std::uint32_t cycle_hour);
LeadList ecmwf_ifs_lead_hours(std::uint32_t cycle_hour);
LeadList ecmwf_aifs_lead_hours(std::uint32_t cycle_hour);
LeadList aigfs_lead_hours(std::uint32_t cycle_hour);
LeadList gdps_lead_hours(std::uint32_t cycle_hour);
LeadList icon_eu_lead_hours(std::uint32_t cycle_hour);

DelayMinutes ecmwf_ifs_delay_minutes(std::uint32_t cycle_hour);

}  // namespace mrv::fetch
