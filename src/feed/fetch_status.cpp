/*
 * Keeps the shared record of fetch work and turns it into JSON or into copies. Changes go through
 * update_model_status, which runs them under the status lock; the readers that take a FetchStatus
 * hold the same lock while they copy out of its entries. The functions that take a single record,
 * such as pass_json, lock nothing, so their caller passes a copy or holds the lock itself.
 * Download steps report through the closure from pass_progress_action, which builds a complete
 * PassProgress before it enters the lock.
 */
#include "feed/fetch_status.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "feed/pass_leads.hpp"

namespace mrv::feed {
namespace {

using nlohmann::ordered_json;

// An empty value becomes JSON null instead of a missing key, and `write` runs only on a value that
// is there.
template <class T, class Write>
ordered_json optional_json(const std::optional<T>& value, Write write) {
    if (!value) return nullptr;
    return write(*value);
}

ordered_json cycle_json(const std::optional<fetch::Cycle>& cycle) {
    return optional_json(cycle, [](fetch::Cycle c) { return ordered_json(rfc3339(c)); });
}

ordered_json instant_json(const std::optional<Instant>& t) {
    return optional_json(t, [](Instant i) { return ordered_json(rfc3339(i)); });
}

bool has(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// An unknown key gets a default entry through operator[]. The map stores the view and not the
// text, so the characters behind `key` must outlive the status. `change` runs with the lock held:
// slow work inside it delays every other user of the status.
void update_model_status(FetchStatus& status, std::string_view key, const std::function<void(ModelStatus&)>& change) {
    auto held = status.lock.lock();
    change(status.entries[key]);
}

ordered_json pass_json(const PassProgress& pass) {
    ordered_json j = ordered_json::object();
    j["model"] = pass.model;
    j["cycle"] = cycle_json(pass.cycle);
    j["what"] = pass.what;
    j["done"] = pass.done;
    j["total"] = pass.total;
    j["bytes"] = pass.bytes;
    j["since"] = rfc3339(pass.since);
    j["hours"] = optional_json(pass.hours, [](std::uint32_t h) { return ordered_json(h); });
    j["toHours"] = optional_json(pass.to_hours, [](std::uint32_t h) { return ordered_json(h); });
    return j;
}

ordered_json model_status_json(const ModelStatus& status) {
    ordered_json j = ordered_json::object();
    j["enabled"] = status.enabled;
    j["cycle"] = cycle_json(status.cycle);
    j["leads"] = status.leads;
    j["expected"] = status.expected;
    j["complete"] = status.complete;
    j["displayLeads"] = status.display_leads;
    j["lastCheck"] = instant_json(status.last_check);
    j["lastLoaded"] = instant_json(status.last_loaded);
    j["lastError"] = optional_json(status.last_error, [](const std::string& e) { return ordered_json(e); });
    j["publishing"] = status.publishing;
    j["pass"] = optional_json(status.pass, [](const PassProgress& p) { return pass_json(p); });
    return j;
}

ordered_json fetch_statuses(FetchStatus& status) {
    ordered_json errors = ordered_json::array();
    // Held through the whole loop, since the error texts are copied straight out of the live
    // entries.
    auto held = status.lock.lock();
    for (const auto& [key, entry] : status.entries) {
        if (!entry.last_error) continue;
        ordered_json e = ordered_json::object();
        e["model"] = key;
        e["error"] = *entry.last_error;
        errors.push_back(std::move(e));
    }
    return errors;
}

std::vector<PassProgress> fetch_statuses_with_on_demand(
    FetchStatus& status, const std::function<std::optional<PassProgress>()>& on_demand_current) {
    std::vector<PassProgress> passes;
    {
        // The inner block ends the hold before the callback below runs, so the callback can take
        // its own locks without nesting them in this one.
        auto held = status.lock.lock();
        for (const auto& [key, entry] : status.entries) {
            if (entry.pass) passes.push_back(*entry.pass);
        }
    }
    // The default argument is an empty function, which tests false here; calling it would throw.
    if (on_demand_current) {
        if (auto job = on_demand_current()) passes.push_back(*job);
    }
    return passes;
}

ordered_json fetch_answer(std::span<const PassProgress> passes, ordered_json errors,
                          const std::optional<std::string>& land, bool land_pending) {
    ordered_json j = ordered_json::object();
    ordered_json list = ordered_json::array();
    for (const PassProgress& p : passes) list.push_back(pass_json(p));
    j["passes"] = std::move(list);
    j["errors"] = std::move(errors);
    j["land"] = optional_json(land, [](const std::string& s) { return ordered_json(s); });
    j["landPending"] = land_pending;
    return j;
}

std::uint64_t display_leads_count(const fetch::Model& model, std::span<const fetch::LeadVariables> leads) {
    const std::vector<fetch::Variable> display = fetch::display_variables(model);
    std::uint64_t count = 0;
    for (const fetch::LeadVariables& lead : leads) {
        // A variable does not count against a lead when the model lacks it or starts it later.
        // With first_lead 3, lead 0 passes without the field (3 > 0), while lead 3 must list its
        // grib name.
        const bool all = std::all_of(display.begin(), display.end(), [&](const fetch::Variable& v) {
            const fetch::ModelVariable* mv = fetch::model_variable(model, v.key);
            return !mv || mv->first_lead > lead.lead_h || has(lead.variables, v.grib_name);
        });
        if (all) ++count;
    }
    return count;
}

std::optional<std::uint32_t> last_complete_lead(fetch::Catalogue& catalogue, const fetch::Model& model,
                                                fetch::Cycle cycle) {
    // Only the first product is looked up.
    const std::string_view product = model.products.empty() ? std::string_view() : model.products.front();
    auto leads = catalogue.leads(model.id, product, cycle);
    // A failed read gives no value, which pass_json shows as null, whereas a readable cycle
    // without a complete lead gives 0. The empty test must come before back(), which is undefined
    // on an empty vector.
    if (!leads) return std::nullopt;
    const auto complete = complete_lead_hours(model, cycle, *leads);
    return complete.empty() ? 0u : complete.back();
}

std::optional<ordered_json> available_cycle_json(const fetch::Model& model, fetch::Cycle cycle,
                                                 std::span<const fetch::LeadVariables> leads) {
    const auto complete = complete_lead_hours(model, cycle, leads);
    if (complete.empty()) return std::nullopt;
    // Counted over all the leads given, by holds_wind alone, so it can differ from `leads`, which
    // counts what complete_lead_hours accepts.
    const auto received = static_cast<std::uint64_t>(std::ranges::count_if(leads, holds_wind));
    ordered_json j = ordered_json::object();
    j["cycle"] = rfc3339(cycle);
    j["leads"] = complete.size();
    j["maxLead"] = complete.back();
    j["received"] = received;
    j["displayReceived"] = display_leads_count(model, leads);
    return j;
}

}  // namespace mrv::feed

namespace mrv::feed {

std::uint64_t land_megabytes(double bytes) {
    const double mb = std::round(bytes / 1e6);
    // Written as a negated comparison so that NaN also gives 0, along with negative sizes and
    // those under half a megabyte: 499 999 bytes give 0, 1 500 000 give 2.
    if (!(mb > 0)) return 0;
    // As a double this literal is 2^64, the first value the integer cannot hold; casting it or
    // anything larger would be undefined.
    if (mb >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(mb);
}

std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)> pass_progress_action(
    FetchStatus& status, const fetch::Model& model, fetch::Cycle cycle, std::string_view what, Instant since,
    std::optional<std::uint32_t> to_hours, bool tracks_hours, fetch::Catalogue& catalogue) {
    // The status, model and catalogue are held by reference and `what` as a view, so all of them
    // must outlive the returned function. `since` is fixed here, so successive reports show one
    // start time.
    return [&status, &model, cycle, what, since, to_hours, tracks_hours, &catalogue](
               std::uint64_t done, std::uint64_t total, std::uint64_t bytes) {
        std::optional<std::uint32_t> hours;
        // Read before the status lock is taken, so a slow catalogue does not hold up readers of
        // the status.
        if (tracks_hours) hours = last_complete_lead(catalogue, model, cycle);
        // Filled by position: the order must follow the fields of PassProgress, and swapping done,
        // total and bytes would still compile.
        const PassProgress pass{model.id, cycle, what, done, total, bytes, since, hours, to_hours};
        update_model_status(status, model.id, [&](ModelStatus& s) { s.pass = pass; });
    };
}

}  // namespace mrv::feed
