/*
 * Works out how far each forecast run in the catalogue can be used without a gap. Inventory rows
 * are grouped into runs and leads, then complete_leads keeps the leads that hold the needed
 * variables and follows them from hour 0 until the model's schedule is broken. A single cycle can
 * take the same check straight from the catalogue's leads, and catalogue errors are passed on.
 */
#include "wind/catalogued_runs.hpp"

#include <algorithm>

namespace mrv::wind {
namespace {

bool lists(const CataloguedLead& lead, std::string_view name) {
    return std::ranges::find(lead.variables, name) != lead.variables.end();
}

std::uint32_t hour_of_day(UtcTime t) {
    using namespace std::chrono;
    return std::uint32_t(duration_cast<hours>(t - floor<days>(t)).count());
}

// The schedule's step around `g`: from the scheduled lead before the first one after `g` to
// that one; 0 when that one opens the schedule or when none comes after `g`.
std::uint32_t step_after(const LeadHours& schedule, std::uint32_t g) {
    auto next = std::ranges::find_if(schedule, [&](std::uint32_t h) { return h > g; });
    if (next == schedule.end() || next == schedule.begin()) return 0;
    return *next - *(next - 1);
}

}  // namespace

Result<std::vector<CataloguedRun>> catalogued_runs(MessageCatalogue& catalogue, const WindModel& model) {
    auto rows = catalogue.inventory(model.id, model.product);
    if (!rows) return fail(std::move(rows.error()));
    std::vector<CataloguedRun> runs;
    for (InventoryRow& row : *rows) {
        if (!catalogue.known_variable(row.variable, row.level)) continue;
        // Only the last run and lead are compared, so rows must arrive with equal cycles, and
        // equal leads within them, next to each other; otherwise one run would be split into two
        // entries.
        if (runs.empty() || runs.back().cycle != row.cycle) runs.push_back({row.cycle, {}});
        auto& leads = runs.back().leads;
        if (leads.empty() || leads.back().lead != row.lead) leads.push_back({row.lead, {}});
        leads.back().variables.push_back(std::move(row.variable));
    }
    return runs;
}

std::vector<CompleteRun> complete_runs(std::span<const CataloguedRun> runs, const WindModel& model) {
    std::vector<CompleteRun> out;
    for (const CataloguedRun& run : runs) {
        auto leads = complete_leads(model, run.cycle, run.leads);
        if (!leads.empty()) out.push_back({run.cycle, std::move(leads)});
    }
    return out;
}

// Lead 0 alone decides: if it lists PRMSL, complete_leads drops later leads without it; if not,
// none needs it.
bool has_msl(std::span<const CataloguedLead> leads) {
    auto zero = std::ranges::find(leads, 0u, &CataloguedLead::lead);
    return zero != leads.end() && lists(*zero, "PRMSL");
}

std::vector<std::uint32_t> complete_leads(const WindModel& model, UtcTime cycle,
                                          std::span<const CataloguedLead> leads) {
    const bool want_msl = has_msl(leads);
    std::vector<std::uint32_t> usable;
    for (const CataloguedLead& l : leads) {
        if (lists(l, "UGRD") && lists(l, "VGRD") && (!want_msl || lists(l, "PRMSL"))) usable.push_back(l.lead);
    }
    std::ranges::sort(usable);
    usable.erase(std::ranges::unique(usable).begin(), usable.end());
    if (usable.empty() || usable.front() != 0) return {};

    // Without a schedule the step is always 0, so just lead 0 is returned.
    const LeadHours schedule = model.lead_hours ? model.lead_hours(hour_of_day(cycle)) : LeadHours{};
    std::vector<std::uint32_t> out{0};
    for (std::size_t i = 1; i < usable.size(); ++i) {
        const std::uint32_t g = out.back();
        // With schedule 0, 3, 6, 9 and usable leads 0, 3, 9, the gap after 3 is 6 but the step is
        // 3, so the result is 0, 3. Sorted, distinct leads keep the unsigned difference above
        // zero.
        if (usable[i] - g > step_after(schedule, g)) break;
        out.push_back(usable[i]);
    }
    return out;
}

Result<std::vector<std::uint32_t>> cycle_complete_leads(MessageCatalogue& catalogue, const WindModel& model,
                                                        UtcTime cycle) {
    auto leads = catalogue.leads(model.id, model.product, cycle);
    if (!leads) return fail(std::move(leads.error()));
    return complete_leads(model, cycle, *leads);
}

}  // namespace mrv::wind
