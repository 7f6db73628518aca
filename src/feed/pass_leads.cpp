/*
 * Answers which leads of a cycle are usable for wind by converting the catalogue's lead records to
 * the wind code's type and applying its rules, so that both sides agree on what complete means.
 */
#include "feed/pass_leads.hpp"

#include <algorithm>
#include <string_view>

#include "fetch/wind_catalogue.hpp"
#include "wind/catalogued_runs.hpp"

namespace mrv::feed {
namespace {

std::vector<wind::CataloguedLead> as_wind_leads(std::span<const fetch::LeadVariables> leads) {
    std::vector<wind::CataloguedLead> out;
    out.reserve(leads.size());
    for (const auto& l : leads) out.push_back(wind::CataloguedLead{l.lead_h, l.variables});
    return out;
}

bool lists_name(const std::vector<std::string>& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

}  // namespace

std::vector<std::uint32_t> complete_lead_hours(const fetch::Model& model, fetch::Cycle cycle,
                                               std::span<const fetch::LeadVariables> leads) {
    return wind::complete_leads(fetch::wind_model(model), cycle, as_wind_leads(leads));
}

bool lead0_has_msl(std::span<const fetch::LeadVariables> leads) { return wind::has_msl(as_wind_leads(leads)); }

// Looks at one lead by itself, without the model or cycle: both wind components and the pressure
// must be listed, under exactly these names.
bool holds_wind(const fetch::LeadVariables& lead) {
    return lists_name(lead.variables, "UGRD") && lists_name(lead.variables, "VGRD") &&
           lists_name(lead.variables, "PRMSL");
}

}  // namespace mrv::feed
