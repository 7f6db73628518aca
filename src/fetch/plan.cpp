/*
 * Turns what a user asks for into a checked plan, and the plan into the downloads that are still
 * needed. Variable texts are parsed first, new_plan then holds product and variables against the
 * model, and units_to_fetch compares the plan with the catalogue and the disk. After a download,
 * record_outcome sorts the result of each message. Plans and file keys point to the model without
 * owning it, so the model must outlive them.
 */
#include "fetch/plan.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/log.hpp"
#include "base/unicode_trim.hpp"

namespace mrv::fetch {

Result<std::vector<Variable>> parse_variables(std::span<const std::string> texts) {
    std::vector<Variable> result;
    bool any = false;
    for (const std::string& text : texts) {
        std::string_view rest = text;
        // Takes one piece per round; without a comma substr runs to the end and the round is the
        // last. For "prmsl,, ugrd10,prmsl" the pieces are prmsl, an empty one that is skipped,
        // ugrd10, and a repeat that is not added again.
        while (true) {
            const std::size_t comma = rest.find(',');
            const std::string_view piece = trim_unicode(rest.substr(0, comma));
            if (!piece.empty()) {
                any = true;
                auto v = variable_by_key(piece);
                if (!v) {
                    std::vector<std::string_view> keys;
                    for (const Variable& known : kVariables) keys.push_back(known.key);
                    return fail("unknown variable {}; known: {}", piece, fmt::join(keys, ", "));
                }
                if (std::find(result.begin(), result.end(), *v) == result.end()) result.push_back(*v);
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    // Reached for no texts, blank texts or a lone ",". The default is taken by position, so
    // reordering kVariables changes it.
    if (!any) return std::vector<Variable>{kVariables[0], kVariables[1], kVariables[2]};
    return result;
}

Result<Plan> new_plan(const Model& model, std::string product, std::vector<Cycle> cycles,
                      std::vector<std::uint32_t> leads, std::vector<Variable> variables) {
    if (std::find(model.products.begin(), model.products.end(), product) == model.products.end()) {
        return fail("{} has no product {} ({})", model.id, product, fmt::join(model.products, ", "));
    }
    for (const Variable& v : variables) {
        if (!model_variable(model, v.key)) {
            std::vector<std::string_view> keys;
            for (const ModelVariable& mv : model.variables) keys.push_back(mv.key);
            return fail("{} has no {} ({})", model.id, v.key, fmt::join(keys, ", "));
        }
    }
    // Stores the address of the caller's model, which must not be a temporary.
    return Plan{std::move(cycles), std::move(leads), std::move(variables), &model, std::move(product)};
}

Result<UnitSelection> units_to_fetch(const Plan& plan, const std::filesystem::path& data_dir, Catalogue& catalogue) {
    UnitSelection selection;
    const Model& model = *plan.model;
    for (const Cycle cycle : plan.cycles) {
        for (const std::uint32_t lead : plan.leads) {
            std::vector<Variable> wanted;
            for (const Variable& v : plan.variables) {
                const ModelVariable* mv = model_variable(model, v.key);
                // A message skipped here is counted neither as present nor as wanted, so a lead
                // below the first lead of all planned variables gives no unit.
                if (!mv || lead < mv->first_lead) continue;
                auto found = catalogue.lookup(model.id, plan.product, cycle, lead, v.grib_name, v.level);
                if (!found) return std::unexpected(std::move(found.error()));
                // The lookup nests two answers: the outer one says whether it worked, the inner
                // one whether a row exists. A failed lookup ends the whole selection; a missing
                // row just means the message is wanted.
                if (!*found) {
                    wanted.push_back(v);
                    continue;
                }
                const auto& [relative, bytes] = **found;
                const std::filesystem::path path = data_dir / relative;
                std::error_code ec;
                const std::uintmax_t size = std::filesystem::file_size(path, ec);
                // The size means nothing when the error code is set, so this test comes first. Any
                // error counts as absent, not just a missing file.
                if (ec) {
                    logger("mrv_fetch::fetch")
                        ->debug("catalogued but absent on disk, fetching again path={}", path.string());
                    wanted.push_back(v);
                } else if (size == bytes) {
                    ++selection.present;
                } else {
                    logger("mrv_fetch::fetch")
                        ->warn("size mismatch, fetching again path={} on_disk={} catalogued={}", path.string(), size,
                               bytes);
                    wanted.push_back(v);
                }
            }
            // Keeps the rule that a unit is never empty when everything at this lead is already
            // present.
            if (!wanted.empty()) {
                selection.units.push_back(Unit{std::move(wanted), FileKey{&model, plan.product, cycle, lead}});
            }
        }
    }
    return selection;
}

// The result is taken by value so that its row or error can be moved out. The last branch assumes
// Error is the sole alternative left; a new one in MessageResult would make std::get throw there.
void record_outcome(MessageResult result, const Variable& variable, UnitOutcome& outcome) {
    if (auto* stored = std::get_if<MessageStored>(&result)) {
        outcome.fetched.push_back(std::move(stored->row));
    } else if (std::holds_alternative<MessageAbsent>(result)) {
        outcome.not_published.push_back(variable);
    } else {
        outcome.failed.push_back(FailedVariable{variable, std::move(std::get<Error>(result))});
    }
}

}  // namespace mrv::fetch
