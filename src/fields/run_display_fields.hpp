#pragma once
// How far each display field of a loaded run can already be made from the catalogue: the runs
// answer tells the page which fields to offer.
#include <cstdint>
#include <span>

#include <nlohmann/json.hpp>

#include "fetch/catalogue.hpp"
#include "fetch/model.hpp"

namespace mrv::fields {

// {"clouds", "rain", "temp", "snow"}: for each, how many of the run's leads have every message
// the kind needs at that lead (the lead before it, which an accumulation also reads, is not
// looked at). `catalogued`: the cycle's catalogued leads with their GRIB names, any order.
nlohmann::ordered_json run_display_fields(const fetch::Model& model, std::span<const fetch::LeadVariables> catalogued,
                                          std::span<const std::uint32_t> run_leads);

}  // namespace mrv::fields
