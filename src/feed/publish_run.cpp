/*
 * Brings the stored run of one cycle up to what the catalogue holds. A first look under the read
 * lock decides whether there is anything to do; the messages are then listed and decoded with no
 * lock held, and either extend the stored run or make a fresh one. When that load fails, the
 * messages at fault are dropped and the load is tried once more with what remains. The finished
 * run goes in under the write lock, where runs beyond the kept number also leave, and the load
 * time is recorded afterwards.
 */
#include "feed/publish_run.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "base/log.hpp"
#include "feed/run_repair.hpp"
#include "fetch/wind_catalogue.hpp"
#include "wind/run_loading.hpp"
#include "wind/run_messages.hpp"

namespace mrv::feed {
namespace {

using Clock = std::chrono::steady_clock;

struct Look {
    bool older_than_kept = false;
    wind::SharedRun stored;
};

Look look(FeedState& state, fetch::Cycle cycle) {
    auto held = state.runs_lock.read();
    const auto& runs = state.runs.runs();
    Look out;
    // True only when the store is full and each kept run is newer. With two runs kept and the 06
    // and 12 cycles stored, the 00 cycle is refused; with only the 12 cycle stored there is still
    // room and it is taken.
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

// Either way the result is a separate Run, so the store does not change until publish_run inserts
// it.
Result<wind::Run> build(const wind::SharedRun& stored, wind::RunMessages messages) {
    return stored ? wind::add_leads(*stored, std::move(messages)) : wind::load_run(std::move(messages));
}

// A run that does not load from its catalogued messages: the messages at fault lose their rows
// and files, so that the next pass fetches them again, and the run loads from what remains,
// keeping its good leads. None when the stored run already holds every lead that remains.
Result<std::optional<wind::Run>> load_without_faults(FeedState& state, fetch::Catalogue& catalogue, fetch::Cycle cycle,
                                                     const wind::SharedRun& stored, const wind::RunMessages& listed,
                                                     Error failure) {
    const fetch::Model& gfs = fetch::gfs_model();
    auto dropped = drop_unloadable_messages(catalogue, gfs, cycle, listed);
    if (!dropped) return fail(std::move(dropped.error()).context(failure.chain()));
    // The check found no message to blame, so a second try would meet the same failure: the first
    // error goes back unchanged.
    if (dropped->empty()) return fail(std::move(failure));
    const std::string text = fmt::format("{} message(s) of {} did not load and were dropped, to be fetched again: {}",
                                         dropped->size(), fetch::cycle_text(cycle), dropped_text(*dropped));
    // A lead can lose several messages but counts once. Drops of UGRD and VGRD at lead 3 and PRMSL
    // at lead 6 give two lost leads, so a status of 10 leads falls to 8.
    std::vector<std::uint32_t> lost;
    for (const DroppedMessage& d : *dropped) {
        if (std::ranges::find(lost, d.lead) == lost.end()) lost.push_back(d.lead);
    }
    update_model_status(state.fetch_status, gfs.id, [&](ModelStatus& s) {
        s.last_error = text;
        // The status may already describe another cycle; then only the error text is set and its
        // count and completeness stay.
        if (s.cycle != cycle) return;
        s.leads -= std::min<std::uint64_t>(s.leads, lost.size());
        s.complete = false;
    });
    // The messages are listed again because the rows just removed must not take part in the second
    // load.
    fetch::WindCatalogue view(catalogue);
    auto messages = wind::run_messages(state.data_dir, view, fetch::wind_model(gfs), cycle);
    if (!messages) return fail(std::move(messages.error()).context(text));
    // An empty optional is a success here: publish_run ends without inserting anything.
    if (stored && messages->leads.size() <= stored->leads.size()) return std::optional<wind::Run>();
    auto built = build(stored, std::move(*messages));
    if (!built) return fail(std::move(built.error()).context(text));
    return std::optional<wind::Run>(std::move(*built));
}

}  // namespace

Result<void> publish_run(FeedState& state, fetch::Catalogue& catalogue, fetch::Cycle cycle, std::uint64_t wanted_leads,
                         bool msl_wanted, PublishMode mode) {
    Look seen = look(state, cycle);
    if (seen.stored) {
        // The number of leads alone is not enough: when pressure is wanted, a stored run without
        // it goes on to the build.
        if (seen.stored->leads.size() >= wanted_leads && (!msl_wanted || seen.stored->msl)) return {};
    } else if (wanted_leads == 0 || seen.older_than_kept) {
        return {};
    }

    const auto start = Clock::now();
    const fetch::Model& gfs = fetch::gfs_model();
    fetch::WindCatalogue view(catalogue);
    auto messages = wind::run_messages(state.data_dir, view, fetch::wind_model(gfs), cycle);
    if (!messages) return fail(std::move(messages.error()));
    // Copied because build takes `messages` by move, and after a failure the repair still needs
    // the paths to check each file.
    const wind::RunMessages listed = *messages;
    auto loaded = build(seen.stored, std::move(*messages));
    std::optional<wind::Run> built;
    if (loaded) {
        built = std::move(*loaded);
    } else {
        auto mended = load_without_faults(state, catalogue, cycle, seen.stored, listed, std::move(loaded.error()));
        if (!mended) return fail(std::move(mended.error()));
        if (!*mended) return {};
        built = std::move(**mended);
    }
    // Gives up this function's hold on the old run, so that it does not keep it alive after the
    // store lets it go.
    seen.stored.reset();

    // These figures are taken now because the insert below moves the run away and the log line
    // still needs them.
    const std::size_t leads = built->leads.size();
    const std::uint32_t to_h = built->leads.empty() ? 0 : built->leads.back();
    const std::size_t values = built->u.size() + built->v.size() + (built->msl ? built->msl->size() : 0);
    {
        // One write lock covers both the insert and the trimming, so a reader under the read lock
        // does not meet a store above its limit.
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

}  // namespace mrv::feed
