#pragma once
// What the catalogued leads of one cycle say about its run: the usable leads, whether lead 0
// brings pressure, and which leads hold the whole wind.
#include <cstdint>
#include <span>
#include <vector>

#include "fetch/catalogue.hpp"
#include "fetch/cycle.hpp"
#include "fetch/model.hpp"

namespace mrv::feed {

// The usable lead hours, ascending, from lead 0 until the first gap wider than the schedule.
std::vector<std::uint32_t> complete_lead_hours(const fetch::Model& model, fetch::Cycle cycle,
                                               std::span<const fetch::LeadVariables> leads);

// Lead 0 holds a "PRMSL" message.
bool lead0_has_msl(std::span<const fetch::LeadVariables> leads);

// The lead holds UGRD, VGRD and PRMSL, all three.
bool holds_wind(const fetch::LeadVariables& lead);

}  // namespace mrv::feed
