#include "wind/run_messages.hpp"

#include "wind/catalogued_runs.hpp"

namespace mrv::wind {

Result<RunMessages> run_messages(const std::filesystem::path& data_dir, MessageCatalogue& catalogue,
                                 const WindModel& model, UtcTime cycle) {
    auto leads = cycle_complete_leads(catalogue, model, cycle);
    if (!leads) return fail(std::move(leads.error()));
    if (leads->empty()) {
        return fail("{} {} has no lead 0 h with both wind components in the catalogue", model.id,
                    cycle_text(cycle));
    }
    RunMessages out{model, cycle, {}};
    out.leads.reserve(leads->size());
    for (std::uint32_t lead : *leads) {
        auto find = [&](std::string_view name, std::string_view level) {
            return catalogue.lookup(model.id, model.product, cycle, lead, name, level);
        };
        auto u = find("UGRD", "10 m above ground");
        if (!u) return fail(std::move(u.error()));
        if (!*u) return fail("UGRD vanished from the catalogue");
        auto v = find("VGRD", "10 m above ground");
        if (!v) return fail(std::move(v.error()));
        if (!*v) return fail("VGRD vanished from the catalogue");
        auto msl = find("PRMSL", "mean sea level");
        if (!msl) return fail(std::move(msl.error()));
        LeadMessages m{lead, data_dir / (*u)->path, data_dir / (*v)->path, std::nullopt};
        if (*msl) m.msl_path = data_dir / (*msl)->path;
        out.leads.push_back(std::move(m));
    }
    return out;
}

}  // namespace mrv::wind
