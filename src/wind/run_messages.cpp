/*
 * Collects the files of a cycle's complete leads by asking the catalogue for the leads, then for
 * each lead's two wind components and its pressure. A query that fails and an entry that is not
 * there are reported as different faults; run_messages keeps just the error inside. The first
 * fault ends the search, so a result is never a partial list of leads.
 */
#include "wind/run_messages.hpp"

#include "wind/catalogued_runs.hpp"

namespace mrv::wind {
namespace {

std::unexpected<MessagesError> absent(Error e) {
    return std::unexpected(MessagesError{MessagesFault::absent, std::move(e)});
}
std::unexpected<MessagesError> unreadable(Error e) {
    return std::unexpected(MessagesError{MessagesFault::catalogue, std::move(e)});
}

}  // namespace

std::expected<RunMessages, MessagesError> find_run_messages(const std::filesystem::path& data_dir,
                                                            MessageCatalogue& catalogue, const WindModel& model,
                                                            UtcTime cycle) {
    auto leads = cycle_complete_leads(catalogue, model, cycle);
    if (!leads) return unreadable(std::move(leads.error()));
    if (leads->empty()) {
        return absent(Error::format("{} {} has no lead 0 h with both wind components in the catalogue", model.id,
                                    cycle_text(cycle)));
    }
    RunMessages out{model, cycle, {}};
    out.leads.reserve(leads->size());
    for (std::uint32_t lead : *leads) {
        auto find = [&](std::string_view name, std::string_view level) {
            // The answer has two layers: the outer one fails when the catalogue can't be read, the
            // inner one is empty when it has no such message.
            return catalogue.lookup(model.id, model.product, cycle, lead, name, level);
        };
        auto u = find("UGRD", "10 m above ground");
        if (!u) return unreadable(std::move(u.error()));
        // The lead was listed as complete by an earlier query, so an entry missing now is reported
        // as absent, not as a failed catalogue.
        if (!*u) return absent(Error("UGRD vanished from the catalogue"));
        auto v = find("VGRD", "10 m above ground");
        if (!v) return unreadable(std::move(v.error()));
        if (!*v) return absent(Error("VGRD vanished from the catalogue"));
        auto msl = find("PRMSL", "mean sea level");
        if (!msl) return unreadable(std::move(msl.error()));
        LeadMessages m{lead, data_dir / (*u)->path, data_dir / (*v)->path, std::nullopt};
        // Pressure is optional: a lead without it keeps an empty path and is still returned.
        if (*msl) m.msl_path = data_dir / (*msl)->path;
        out.leads.push_back(std::move(m));
    }
    return out;
}

Result<RunMessages> run_messages(const std::filesystem::path& data_dir, MessageCatalogue& catalogue,
                                 const WindModel& model, UtcTime cycle) {
    auto found = find_run_messages(data_dir, catalogue, model, cycle);
    if (!found) return fail(std::move(found.error().error));
    return std::move(*found);
}

}  // namespace mrv::wind
