/*
 * Brings one GFS cycle into the set of loaded runs, or does nothing when the set already serves
 * the request. publish_run takes a snapshot under the read lock, reads and decodes with no lock
 * held, then takes the write lock just to insert and trim. Requests can therefore go on reading
 * runs during the slow part. The load time and the log line follow only after a successful insert.
 */
#include "api/publish_run.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "base/log.hpp"
#include "fetch/wind_catalogue.hpp"
#include "wind/run_loading.hpp"
#include "wind/run_messages.hpp"

namespace mrv::api {
namespace {

using Clock = std::chrono::steady_clock;

struct Look {
    bool older_than_kept = false;
    wind::SharedRun stored;
};

// The shared pointer copied out keeps the stored run alive after the lock is released.
// `older_than_kept` needs a full set whose runs are all newer than the cycle.
Look look(ApiState& state, fetch::Cycle cycle) {
    auto held = state.runs_lock.read();
    const auto& runs = state.runs.runs();
    Look out;
    out.older_than_kept = runs.size() >= state.runs_kept &&
                          std::ranges::all_of(runs, [&](const wind::SharedRun& r) { return r->cycle > cycle; });
    for (const wind::SharedRun& r : runs) {
        if (r->cycle == cycle) out.stored = r;
    }
    return out;
}

std::string event_message(PublishMode mode) {
    switch (mode) {
        case PublishMode::NewestPartial:
            return fmt::format(
                "the newest GFS run is loaded as far as it has come: the map and the router take it once it reaches {} "
                "h, or at once with no run before it",
                48);
        case PublishMode::NewestComplete:
            return "the newest GFS run is loaded, complete: the map and the router are on it";
        case PublishMode::RunBefore: break;
    }
    return "the run before is loaded: the game sails it until the newest is blended in";
}

}  // namespace

Result<void> publish_run(ApiState& state, fetch::Catalogue& catalogue, fetch::Cycle cycle, std::uint64_t wanted_leads,
                         bool msl_wanted, PublishMode mode) {
    Look seen = look(state, cycle);
    if (seen.stored) {
        // A stored run is enough when it has the wanted number of leads and, if asked for, msl.
        // With 10 leads stored and 12 wanted, the load goes on.
        if (seen.stored->leads.size() >= wanted_leads && (!msl_wanted || seen.stored->msl)) return {};
    } else if (wanted_leads == 0 || seen.older_than_kept) {
        return {};
    }

    const auto start = Clock::now();
    const fetch::Model& gfs = fetch::gfs_model();
    fetch::WindCatalogue view(catalogue);
    auto messages = wind::run_messages(state.data_dir, view, fetch::wind_model(gfs), cycle);
    if (!messages) return fail(std::move(messages.error()));
    // A stored run is extended with the new messages; otherwise one is built from nothing.
    auto built =
        seen.stored ? wind::add_leads(*seen.stored, std::move(*messages)) : wind::load_run(std::move(*messages));
    // The old run is needed up to add_leads; letting go here means this call no longer holds its
    // memory.
    seen.stored.reset();
    if (!built) return fail(std::move(built.error()));

    // These figures are taken before the insert, which moves the run away.
    const std::size_t leads = built->leads.size();
    const std::uint32_t to_h = built->leads.empty() ? 0 : built->leads.back();
    const std::size_t values = built->u.size() + built->v.size() + (built->msl ? built->msl->size() : 0);
    {
        // Insert and trim share one write lock, so readers never see more than runs_kept runs.
        // Trimming takes from the front.
        auto held = state.runs_lock.write();
        state.runs.insert(std::move(*built));
        while (state.runs.runs().size() > state.runs_kept) state.runs.remove(state.runs.runs().front()->cycle);
    }
    const Instant now = state.clock.now();
    update_model_status(state.fetch_status, gfs.id, [&](ModelStatus& s) { s.last_loaded = now; });

    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    logger("mrv_api::fetch")
        ->info("{} cycle={} leads={} to_h={} mb={:.0f} secs={:.2f}", event_message(mode), fetch::cycle_text(cycle),
               leads, to_h, static_cast<double>(values) * 2.0 / 1e6, secs);
    return {};
}

}  // namespace mrv::api
