// Reading a run of another model than GFS: the default cycle, the cache, the catalogue, and one
// decode per run however many requests miss it.
#include <exception>

#include "api/weather/run_lookup.hpp"
#include "api/weather/runs_body.hpp"
#include "base/log.hpp"
#include "fetch/wind_catalogue.hpp"

namespace mrv::api {
namespace {

using Outcome = OthersCache::Outcome;

http::ApiError messages_error(const wind::MessagesError& e) {
    // A run the catalogue does not hold is absent; a catalogue that cannot be read is a failure.
    if (e.fault == wind::MessagesFault::absent) return http::not_found(e.error.chain());
    return http::internal_error(e.error);
}

Outcome decode(const RunLookup& lookup, wind::RunMessages messages) {
    fields::DecodeSlots::Held slot(lookup.others.slots());
    auto run = lookup.others.decoder()(std::move(messages));
    if (!run) return std::unexpected(http::internal_error(run.error()));
    return std::make_shared<const wind::Run>(std::move(*run));
}

// The catalogue's messages, then the decode, logged with its duration.
Outcome read_run(const RunLookup& lookup, const fetch::Model& model, fetch::Cycle cycle) {
    auto messages = lookup.catalogue.with([&](fetch::Catalogue& c) {
        fetch::WindCatalogue view(c);
        return wind::find_run_messages(lookup.data_dir, view, fetch::wind_model(model), cycle);
    });
    if (!messages) return std::unexpected(messages_error(messages.error()));
    const OthersCache::Clock::time_point started = lookup.others.now();
    Outcome run = decode(lookup, std::move(*messages));
    if (!run) return run;
    const double secs = std::chrono::duration<double>(lookup.others.now() - started).count();
    logger("mrv_api::models")
        ->info("read a run of another model than GFS model={} cycle={} secs={}", model.id, cycle_text(cycle), secs);
    return run;
}

// The read as one task that always ends with an outcome, which every follower then receives: a
// task that throws (memory ran out) fails the read instead of leaving its followers waiting.
Outcome read_task(const RunLookup& lookup, const fetch::Model& model, fetch::Cycle cycle) {
    try {
        return read_run(lookup, model, cycle);
    } catch (const std::exception& e) {
        return std::unexpected(http::internal_error(Error(e.what()).context("reading the run")));
    } catch (...) {
        return std::unexpected(
            http::internal_error(Error("the task ended without a result").context("reading the run")));
    }
}

}  // namespace

http::ApiResult<wind::SharedRun> load_other_run(const RunLookup& lookup, const fetch::Model& model,
                                                std::optional<fetch::Cycle> cycle) {
    if (!cycle) {
        auto chosen = complete_cycles(lookup.catalogue, model);
        if (!chosen) return std::unexpected(std::move(chosen.error()));
        if (!*chosen) {
            return std::unexpected(http::unavailable(
                fmt::format("no run of {} in the archive (mrv-api --fetch, or mrv-fetch latest --model {})",
                            model.label, model.id)));
        }
        cycle = **chosen;
    }
    OthersCache::Read read;
    {
        auto held = lookup.others_lock.lock();
        if (wind::SharedRun hit = lookup.others.get(model.id, *cycle)) return hit;
        read = lookup.others.join_read(model.id, *cycle);
    }
    if (!read.lead) return read.outcome.get();

    Outcome outcome = read_task(lookup, model, *cycle);
    {
        auto held = lookup.others_lock.lock();
        if (outcome) lookup.others.insert(*outcome);
        lookup.others.end_read(model.id, *cycle);
    }
    read.lead->set_value(outcome);
    return outcome;
}

}  // namespace mrv::api
