/*
 * Counts, for four display kinds, the run's leads at which the needed messages are present. Each
 * kind is resolved to a source for the model, the source to its variables, and each variable is
 * checked against the names catalogued at the lead.
 */
#include "fields/run_display_fields.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "base/ascii_case.hpp"
#include "fields/field_source.hpp"

namespace mrv::fields {
namespace {

std::vector<fetch::Variable> needed_variables(const FieldSource& source) {
    if (const auto* single = std::get_if<SingleSource>(&source)) return {single->variable};
    if (const auto* acc = std::get_if<AccumulatedSource>(&source)) return {acc->apcp};
    if (const auto* snow = std::get_if<SnowShareSource>(&source)) return {snow->asnow, snow->apcp};
    // An empty list would pass the all_of test at every lead, so the caller leaves out run
    // pressure before asking.
    return {};
}

// Ready when the model does not list the variable, lists it only from a later lead, or the
// catalogue names its message at the lead.
bool ready_at(const fetch::Model& model, const fetch::Variable& variable, std::uint32_t lead,
              const std::vector<std::string>* names) {
    const auto entry = std::ranges::find_if(
        model.variables, [&](const fetch::ModelVariable& v) { return ascii_iequals(v.key, variable.key); });
    // A message that the model never promises at this lead must not hold the count back: with
    // first_lead 1, lead 0 is ready without it.
    if (entry == model.variables.end() || lead < entry->first_lead) return true;
    // Null names mean the lead is not catalogued, so a variable expected there is not ready.
    return names && std::ranges::find(*names, variable.grib_name) != names->end();
}

}  // namespace

nlohmann::ordered_json run_display_fields(const fetch::Model& model, std::span<const fetch::LeadVariables> catalogued,
                                          std::span<const std::uint32_t> run_leads) {
    constexpr std::array<FieldKind, 4> kKinds{FieldKind::clouds, FieldKind::rain, FieldKind::temp, FieldKind::snow};
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (FieldKind kind : kKinds) {
        std::uint64_t count = 0;
        const std::optional<FieldSource> source = field_source(kind, model);
        if (source && !std::holds_alternative<RunPressureSource>(*source)) {
            const std::vector<fetch::Variable> needed = needed_variables(*source);
            for (std::uint32_t lead : run_leads) {
                const auto at = std::ranges::find(catalogued, lead, &fetch::LeadVariables::lead_h);
                const std::vector<std::string>* names = at == catalogued.end() ? nullptr : &at->variables;
                if (std::ranges::all_of(needed,
                                        [&](const fetch::Variable& v) { return ready_at(model, v, lead, names); })) {
                    ++count;
                }
            }
        }
        // Written even when the count is 0, as for a kind the model has no source for, so the four
        // keys are always present.
        out[std::string(field_kind_name(kind))] = count;
    }
    return out;
}

}  // namespace mrv::fields
