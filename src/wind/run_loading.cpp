/*
 * Turns catalogued message files into runs. Decoded leads go one by one to a builder, and the
 * finished run is named, logged and handed back or put into the store. Extending a run builds just
 * the leads past its own and appends them, unless the messages do not continue that run, when
 * everything is loaded again. The load into a store passes over a cycle that fails and goes on
 * with the next.
 */
#include "wind/run_loading.hpp"

#include <algorithm>
#include <chrono>

#include "base/log.hpp"
#include "wind/catalogued_runs.hpp"
#include "wind/lead_decoding.hpp"
#include "wind/lead_fields.hpp"
#include "wind/run_builder.hpp"

namespace mrv::wind {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One lead without pressure is enough to build the whole run without it.
bool every_lead_has_msl(std::span<const LeadMessages> leads) {
    return std::ranges::all_of(leads, [](const LeadMessages& m) { return m.msl_path.has_value(); });
}

struct Built {
    Run run;
    std::size_t threads = 0;
};

// Decodes the leads and builds them into a run, lead by lead.
Result<Built> build(UtcTime cycle, std::span<const LeadMessages> leads) {
    RunBuilder builder(cycle, leads.size(), every_lead_has_msl(leads));
    // The builder encodes each lead in its own place i, so the order in which leads are decoded
    // does not matter. All of them must be added before finish, which expects every place filled.
    auto threads = decode_leads(leads, [&](std::size_t i, LeadFields f) { return builder.add(i, std::move(f)); });
    if (!threads) return fail(std::move(threads.error()));
    auto run = std::move(builder).finish();
    if (!run) return fail(std::move(run.error()));
    return Built{std::move(*run), *threads};
}

// A run with leads 0, 3, 6 can be extended by messages for 0, 3, 6, 9, but not by 0, 6, 9, 12, nor
// by messages that bring no further lead.
bool needs_full_load(const Run& run, std::span<const LeadMessages> leads) {
    if (leads.size() <= run.leads.size()) return true;
    for (std::size_t i = 0; i < run.leads.size(); ++i) {
        if (leads[i].lead != run.leads[i]) return true;
    }
    const bool all_msl = every_lead_has_msl(leads);
    const bool any_without = !all_msl;
    // Pressure is judged over all the messages, old leads included. A run with pressure can't take
    // a lead lacking it, and a run without is loaded again once every lead has it, so that it
    // gains pressure.
    return run.msl ? any_without : all_msl;
}

}  // namespace

Result<Run> load_run(RunMessages messages) {
    const auto start = Clock::now();
    auto built = build(messages.cycle, messages.leads);
    if (!built) return fail(std::move(built.error()));
    built->run.model = std::string(messages.model.id);
    logger("mrv_wind::store")
        ->info("loaded {} in {:.2f} s with {} threads", built->run.describe(), seconds_since(start), built->threads);
    return std::move(built->run);
}

Result<Run> add_leads(const Run& run, RunMessages messages) {
    if (needs_full_load(run, messages.leads)) return load_run(std::move(messages));
    const auto start = Clock::now();
    const auto added = std::span<const LeadMessages>(messages.leads).subspan(run.leads.size());
    auto built = build(messages.cycle, added);
    if (!built) return fail(std::move(built.error()));
    auto joined = Run::append(run, built->run);
    if (!joined) return fail(std::move(joined.error()));
    logger("mrv_wind::store")
        ->info("loaded {}, {} leads added, in {:.2f} s with {} threads", joined->describe(), added.size(),
               seconds_since(start), built->threads);
    return joined;
}

Result<std::size_t> load_runs(WindStore& store, const std::filesystem::path& data_dir, MessageCatalogue& catalogue,
                              std::size_t limit) {
    const WindModel model = catalogue.gfs();
    auto catalogued = catalogued_runs(catalogue, model);
    if (!catalogued) return fail(std::move(catalogued.error()));
    auto complete = complete_runs(*catalogued, model);
    std::ranges::reverse(complete);
    std::size_t loaded = 0;
    // The cut comes before the look into the store, so runs already held use up the limit: with a
    // limit of 4 and one of those held, at most 3 are loaded.
    complete.resize(std::min(limit, complete.size()));
    for (const CompleteRun& c : complete) {
        if (store.get(c.cycle)) continue;
        auto messages = run_messages(data_dir, catalogue, model, c.cycle);
        auto run = messages ? load_run(std::move(*messages)) : fail(std::move(messages.error()));
        if (!run) {
            // The whole chain: which lead, which file and why.
            logger("mrv_wind::store")
                ->warn("could not load run cycle={} leads={} error={}", cycle_text(c.cycle), c.leads.size(),
                       run.error().chain());
            continue;
        }
        store.insert(std::move(*run));
        ++loaded;
    }
    return loaded;
}

}  // namespace mrv::wind
