/*
 * Works out which catalogued messages a display field is built from and what state each is in.
 * find_field_messages picks the kind's source, then has lookup_field_message resolve each variable
 * and lead it needs, appending the answers in a fixed order. The first catalogue error ends the
 * search and discards what was gathered.
 */
#include "fields/field_messages.hpp"

#include <algorithm>

#include "base/ascii_case.hpp"
#include "base/fatal.hpp"

namespace mrv::fields {

Result<FieldMessage> lookup_field_message(fetch::Catalogue& catalogue, const wind::Run& run, const fetch::Model& model,
                                          std::size_t lead_index, const fetch::Variable& variable, bool zeros_allowed) {
    expect(lead_index < run.leads.size(), "a lead index of the run");
    const std::uint32_t lead = run.leads[lead_index];
    const auto entry = std::ranges::find_if(
        model.variables, [&](const fetch::ModelVariable& v) { return ascii_iequals(v.key, variable.key); });
    // Settled before the catalogue is asked, so a message the model does not offer is not reported
    // as merely missing. With a first_lead of 1, lead 0 gives zeros for an accumulation and
    // not-provided for a single message.
    if (entry == model.variables.end() || lead < entry->first_lead) {
        if (zeros_allowed) return ZeroMessage{};
        return NotProvidedMessage{};
    }
    const std::string_view product = model.products.empty() ? std::string_view() : model.products.front();
    auto row = catalogue.lookup(model.id, product, run.cycle, lead, variable.grib_name, variable.level);
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return MissingMessage{lead};
    return FoundMessage{std::move((*row)->first), lead};
}

Result<std::optional<FieldMessages>> find_field_messages(fetch::Catalogue& catalogue, const wind::Run& run,
                                                         const fetch::Model& model, std::size_t lead_index,
                                                         FieldKind kind) {
    auto source = field_source(kind, model);
    if (!source) return std::nullopt;
    FieldMessages out{*source, {}};
    auto add = [&](const fetch::Variable& variable, std::size_t index, bool zeros) -> Result<void> {
        auto message = lookup_field_message(catalogue, run, model, index, variable, zeros);
        if (!message) return std::unexpected(std::move(message.error()));
        out.messages.push_back(std::move(*message));
        return {};
    };
    // Stays a success with no messages for the run's own pressure, and for an accumulation at lead
    // index 0, which has no earlier lead to pair with.
    Result<void> done;
    if (const auto* single = std::get_if<SingleSource>(&*source)) {
        done = add(single->variable, lead_index, false);
    } else if (const auto* acc = std::get_if<AccumulatedSource>(&*source); acc && lead_index >= 1) {
        done = add(acc->apcp, lead_index, true);
        if (done) done = add(acc->apcp, lead_index - 1, true);
    } else if (const auto* snow = std::get_if<SnowShareSource>(&*source); snow && lead_index >= 1) {
        // The order is fixed: asnow at this lead and the one before, then apcp likewise.
        done = add(snow->asnow, lead_index, true);
        if (done) done = add(snow->asnow, lead_index - 1, true);
        if (done) done = add(snow->apcp, lead_index, true);
        if (done) done = add(snow->apcp, lead_index - 1, true);
    }
    if (!done) return std::unexpected(std::move(done.error()));
    return out;
}

}  // namespace mrv::fields
