/*
 * Builds the JSON that describes the forecast models and the runs in memory. For each model,
 * runs_body lists the catalogued runs, narrows them to the complete ones and lets model_json
 * assemble the entry from the smaller helpers. run_json stands apart: it reads loaded runs, needs
 * no catalogue and appends to a value its caller supplies.
 */
#include "api/weather/runs_body.hpp"

#include <algorithm>

#include "api/time_text.hpp"
#include "fetch/wind_catalogue.hpp"
#include "fields/display_kinds.hpp"
#include "fields/pressure_smoothing.hpp"

namespace mrv::api {
namespace {

// Gives null when no run is complete. The last entry is taken as the newest and its last lead as
// the greatest, so both lists must be in ascending order.
Json newest_json(std::span<const wind::CompleteRun> complete) {
    if (complete.empty()) return nullptr;
    const wind::CompleteRun& newest = complete.back();
    Json out;
    out["cycle"] = rfc3339(newest.cycle);
    out["leads"] = newest.leads.size();
    out["maxLead"] = newest.leads.back();
    return out;
}

Json hours_json(std::span<const std::uint32_t> hours) {
    Json out = Json::array();
    for (std::uint32_t h : hours) out.push_back(h);
    return out;
}

Json delay_json(fetch::DelayMinutes d) { return Json::array({d.first, d.last}); }

// Makes one entry for each hour the model is fetched at. GFS uses the caller's lead list for each
// of these hours, while another model's leads may differ from hour to hour. A delay_override,
// where set, replaces the model's common delay for that hour.
Json cycle_runs_json(const fetch::Model& model, std::span<const std::uint32_t> gfs_leads) {
    Json out = Json::array();
    for (std::uint32_t hour : model.fetch_hours) {
        const fetch::LeadList leads =
            model.id == "gfs" ? fetch::LeadList(gfs_leads.begin(), gfs_leads.end()) : model.lead_hours(hour);
        Json entry;
        entry["hour"] = hour;
        entry["steps"] = lead_steps(leads);
        entry["leads"] = leads.size();
        entry["delayMinutes"] = delay_json(model.delay_override ? model.delay_override(hour) : model.delay_minutes);
        out.push_back(std::move(entry));
    }
    return out;
}

Json model_json(const fetch::Model& model, bool fetched, std::span<const std::uint32_t> gfs_leads,
                std::span<const wind::CompleteRun> complete) {
    Json out;
    out["id"] = model.id;
    out["label"] = model.label;
    out["provider"] = model.provider;
    out["ai"] = model.ai;
    // A model without products gets an empty string; front() must not be called on an empty list.
    out["product"] = model.products.empty() ? std::string_view() : model.products.front();
    if (model.coverage) {
        Json c;
        c["north"] = model.coverage->north;
        c["west"] = model.coverage->west;
        c["south"] = model.coverage->south;
        c["east"] = model.coverage->east;
        out["coverage"] = std::move(c);
    } else {
        out["coverage"] = nullptr;
    }
    Json fields = Json::array();
    for (std::string_view name : fields::display_kinds_chain(model)) fields.push_back(name);
    out["fields"] = std::move(fields);
    out["fetched"] = fetched;
    out["cycles"] = hours_json(model.fetch_hours);
    // The entries under "runs" follow fetch_hours, so they pair with "cycles" and not with this
    // list.
    out["publishedCycles"] = hours_json(model.cycle_hours);
    out["runs"] = cycle_runs_json(model, gfs_leads);
    out["delayMinutes"] = delay_json(model.delay_minutes);
    out["attribution"] = model.attribution;
    out["newest"] = newest_json(complete);
    return out;
}

}  // namespace

// Compresses a lead list into stretches of equal spacing: 0, 1, 2, 3, 6, 9 becomes {to 3, every 1}
// and {to 9, every 3}. The first lead is not recorded, and fewer than two leads give an empty
// array. The leads must ascend, because the difference is unsigned and would wrap.
Json lead_steps(std::span<const std::uint32_t> leads) {
    Json out = Json::array();
    for (std::size_t i = 1; i < leads.size(); ++i) {
        const std::uint32_t previous = leads[i - 1], next = leads[i];
        const std::uint32_t every = next - previous;
        // Only the latest stretch is compared, so a spacing that comes back later opens a new one:
        // 0, 1, 3, 4 gives three entries.
        if (!out.empty() && out.back()["every"] == every) {
            out.back()["to"] = next;
        } else {
            Json step;
            step["to"] = next;
            step["every"] = every;
            out.push_back(std::move(step));
        }
    }
    return out;
}

http::ApiResult<Json> runs_body(std::span<const fetch::Model* const> fetched, std::span<const std::uint32_t> gfs_leads,
                                fetch::SharedCatalogue& catalogue) {
    // The catalogue stays held for the whole loop, so the models are described from one hold of
    // it. The first model whose runs cannot be listed fails the whole body, and no partial list is
    // returned.
    return catalogue.with([&](fetch::Catalogue& c) -> http::ApiResult<Json> {
        fetch::WindCatalogue view(c);
        Json out = Json::array();
        for (const fetch::Model& model : fetch::models()) {
            const wind::WindModel wind_model = fetch::wind_model(model);
            auto catalogued = wind::catalogued_runs(view, wind_model);
            if (!catalogued) return std::unexpected(http::internal_error(catalogued.error()));
            const std::vector<wind::CompleteRun> complete = wind::complete_runs(*catalogued, wind_model);
            // Models are matched by id and not by address, so the fetched pointers need not point
            // into the list walked here.
            const bool is_fetched =
                std::ranges::any_of(fetched, [&](const fetch::Model* m) { return m->id == model.id; });
            out.push_back(model_json(model, is_fetched, gfs_leads, complete));
        }
        return out;
    });
}

// The caller's value must be an array or null, which push_back turns into an array; entries
// already there are kept.
void run_json(std::span<const wind::SharedRun> runs, std::chrono::nanoseconds delay, Json& out) {
    for (const wind::SharedRun& run : runs) {
        Json o;
        o["model"] = run->model;
        o["cycle"] = rfc3339(run->cycle);
        // The same delay is added to each run's cycle: with a delay of 5 h, a 06Z run has its
        // switch time at 11Z.
        o["switchTime"] = rfc3339(Instant(run->cycle) + delay);
        o["leads"] = run->leads;
        const wind::LatLonGrid& g = run->grid;
        Json grid;
        grid["nx"] = g.ni;
        grid["ny"] = g.nj;
        grid["lat0"] = g.la1;
        grid["lon0"] = g.lo1;
        grid["dlat"] = -g.dj;  // rows run southwards
        grid["dlon"] = g.di;
        grid["global"] = fields::grid_is_global(g);
        o["grid"] = std::move(grid);
        o["hasMsl"] = run->msl.has_value();
        // Counts the stored wind and, when present, pressure values at two bytes each: 100 values
        // in each of u, v and msl make 300 values and 600 bytes. The run's leads and other members
        // are not included.
        const std::size_t values = run->u.size() + run->v.size() + (run->msl ? run->msl->size() : 0);
        o["bytes"] = 2 * values;
        out.push_back(std::move(o));
    }
}

}  // namespace mrv::api
