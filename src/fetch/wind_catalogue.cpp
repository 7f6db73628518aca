/*
 * Answers the wind store's catalogue queries by running each one through use(), which picks the
 * shared or the plain connection, and reshaping the rows into the wind types. A failed query's
 * error is handed on, and strings are moved out of the rows, which are local to the call.
 */
#include "fetch/wind_catalogue.hpp"

#include "fetch/variable.hpp"

namespace mrv::fetch {

wind::WindModel wind_model(const Model& model) {
    // front() needs a non-empty list, so a model without products gets an empty product name.
    return {model.id, model.products.empty() ? std::string_view() : model.products.front(), model.lead_hours};
}

Result<std::optional<wind::MessageFile>> WindCatalogue::lookup(std::string_view model, std::string_view product,
                                                               wind::UtcTime cycle, std::uint32_t lead,
                                                               std::string_view variable, std::string_view level) {
    auto found = use([&](Catalogue& c) { return c.lookup(model, product, cycle, lead, variable, level); });
    if (!found) return fail(std::move(found.error()));
    // Two layers: the Result carries a failed query, the optional inside it a message the
    // catalogue does not have, which is an answer and not an error.
    if (!*found) return std::nullopt;
    return wind::MessageFile{std::move((*found)->first), (*found)->second};
}

Result<std::vector<wind::CataloguedLead>> WindCatalogue::leads(std::string_view model, std::string_view product,
                                                               wind::UtcTime cycle) {
    auto rows = use([&](Catalogue& c) { return c.leads(model, product, cycle); });
    if (!rows) return fail(std::move(rows.error()));
    std::vector<wind::CataloguedLead> out;
    out.reserve(rows->size());
    for (LeadVariables& r : *rows) out.push_back({r.lead_h, std::move(r.variables)});
    return out;
}

Result<std::vector<wind::InventoryRow>> WindCatalogue::inventory(std::string_view model, std::string_view product) {
    auto rows = use([&](Catalogue& c) { return c.inventory(model, product); });
    if (!rows) return fail(std::move(rows.error()));
    std::vector<wind::InventoryRow> out;
    out.reserve(rows->size());
    for (CataloguedMessage& r : *rows) out.push_back({r.cycle, r.lead_h, std::move(r.variable), std::move(r.level)});
    return out;
}

bool WindCatalogue::known_variable(std::string_view name, std::string_view level) const {
    // Reads the fixed table and not the catalogue, so it takes no lock: TMP at "2 m above ground"
    // is known, TMP at "surface" is not.
    return variable_by_grib(name, level).has_value();
}

wind::WindModel WindCatalogue::gfs() const { return wind_model(gfs_model()); }

}  // namespace mrv::fetch
