/*
 * Builds one JSON object that describes a model's runs. The data comes from the run store, the
 * catalogue, the fetch status and the game state, and each lock taken here is released before the
 * next source is read. GFS runs come from the list in memory, while another model has at most one
 * run here, that of its default complete cycle. The active run also sets how many leads are
 * expected of a model other than GFS. A failed read ends the whole answer with its error.
 */
#include "api/weather/runs_endpoint.hpp"

#include <chrono>
#include <optional>
#include <vector>

#include "api/game/game_wind.hpp"
#include "api/request_params.hpp"
#include "api/weather/state_lookup.hpp"
#include "base/time_forms.hpp"
#include "feed/fetch_status.hpp"
#include "fields/display_kinds.hpp"
#include "fields/run_display_fields.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

struct CataloguedCycle {
    fetch::Cycle cycle;
    std::vector<fetch::LeadVariables> leads;
};

// Cycles and leads are read within one `with` call, so both describe the same state of the
// catalogue. The first failed read discards what was gathered.
http::ApiResult<std::vector<CataloguedCycle>> catalogued_cycles(feed::FeedState& feed, const fetch::Model& model) {
    const std::string_view product = model.products.empty() ? std::string_view() : model.products.front();
    return feed.catalogue.with([&](fetch::Catalogue& catalogue) -> http::ApiResult<std::vector<CataloguedCycle>> {
        auto cycles = catalogue.cycles(model.id, product);
        if (!cycles) return http::internal_failure(cycles.error());
        std::vector<CataloguedCycle> out;
        for (fetch::Cycle cycle : *cycles) {
            auto leads = catalogue.leads(model.id, product, cycle);
            if (!leads) return http::internal_failure(leads.error());
            out.push_back({cycle, std::move(*leads)});
        }
        return out;
    });
}

// Hour of the day in UTC, found by taking off the start of the day: a cycle at 2026-09-10T18:00Z
// gives 18.
std::uint32_t cycle_hour(fetch::Cycle cycle) {
    const auto day = std::chrono::floor<std::chrono::days>(cycle);
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::hours>(cycle - day).count());
}

// GFS takes its count from the fetch plan. For another model lead_hours needs the cycle's hour:
// the active run's, or the first fetch hour when no run is loaded. A model without fetch hours
// expects 0.
std::uint64_t expected_leads(feed::FeedState& feed, const fetch::Model& model, const wind::SharedRun& active) {
    if (model.id == "gfs") return feed::plan_gfs_leads(feed).size();
    if (active) return model.lead_hours(cycle_hour(active->cycle)).size();
    if (model.fetch_hours.empty()) return 0;
    return model.lead_hours(model.fetch_hours.front()).size();
}

}  // namespace

double game_delay_hours(std::chrono::nanoseconds delay) {
    // The cast drops part minutes before the division: 5 h 30 min 59 s becomes 330 minutes and
    // gives 5.5.
    return static_cast<double>(std::chrono::duration_cast<std::chrono::minutes>(delay).count()) / 60.0;
}

wind::SharedRun active_run(std::span<const wind::SharedRun> runs, Instant now, std::chrono::nanoseconds delay) {
    if (runs.empty()) return nullptr;
    const wind::UtcTime due = wind::due_cycle(now, delay);
    wind::SharedRun out;
    // Each due run replaces the one before, so the list must go from oldest to newest. With cycles
    // 00, 06 and 12 and a due cycle of 06, the 06 run is kept.
    for (const wind::SharedRun& run : runs) {
        if (run->cycle <= due) out = run;
    }
    return out ? out : runs.front();
}

http::ApiResult<Json> get_runs(feed::FeedState& feed, OthersStore& others, GameStore& game, const RunsQuery& query) {
    auto found = model_param(query.model);
    if (!found) return std::unexpected(std::move(found.error()));
    const fetch::Model& model = **found;
    const Instant now = feed.clock.now();

    const std::chrono::nanoseconds delay = [&] {
        auto held = feed.runs_lock.read();
        return feed.runs.delay();
    }();

    std::vector<wind::SharedRun> runs;
    wind::SharedRun active;
    if (model.id == "gfs") {
        auto held = feed.runs_lock.read();
        // The copied list keeps its runs alive through their shared pointers after the read lock
        // is released.
        runs = feed.runs.runs();
        active = active_run(runs, now, delay);
    } else {
        auto cycle = complete_cycles(feed, model);
        if (!cycle) return std::unexpected(std::move(cycle.error()));
        // Without a complete cycle no run is loaded: `loaded` is then an empty array and
        // `activeLoadedCycle` is null.
        if (const std::optional<fetch::Cycle>& complete = *cycle) {
            auto run = load_other_run(run_lookup(feed, others), model, *complete);
            if (!run) return std::unexpected(std::move(run.error()));
            runs.push_back(*run);
            active = std::move(*run);
        }
    }

    Json loaded = Json::array();
    run_json(runs, delay, loaded);

    auto catalogued = catalogued_cycles(feed, model);
    if (!catalogued) return std::unexpected(std::move(catalogued.error()));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        static const std::vector<fetch::LeadVariables> kNone;
        const std::vector<fetch::LeadVariables>* leads = &kNone;
        for (const CataloguedCycle& c : *catalogued) {
            if (c.cycle == runs[i]->cycle) leads = &c.leads;
        }
        // run_json added one object per run, in order, to an empty array, so index i names the
        // same run in both lists.
        loaded[i]["fields"] = fields::run_display_fields(model, *leads, runs[i]->leads);
        if (feed.on_demand) {
            constexpr std::uint8_t kDisplayKinds[] = {0, 1, 2, 3};
            Json kinds = Json::array();
            for (std::string_view name : fields::display_kinds(kDisplayKinds, model)) kinds.push_back(name);
            loaded[i]["onDemand"] = std::move(kinds);
        }
    }
    Json available = Json::array();
    for (const CataloguedCycle& c : *catalogued) {
        if (auto summary = feed::available_cycle_json(model, c.cycle, c.leads))
            available.push_back(std::move(*summary));
    }

    const feed::ModelStatus status = [&] {
        auto held = feed.fetch_status.lock.lock();
        const auto at = feed.fetch_status.entries.find(model.id);
        return at == feed.fetch_status.entries.end() ? feed::ModelStatus{} : at->second;
    }();
    const std::uint64_t expected = expected_leads(feed, model, active);
    Json game_wind = [&] {
        auto held = game.game_lock.lock();
        return held_game_wind_json(game.state);
    }();
    auto models = runs_body(feed);
    if (!models) return std::unexpected(std::move(models.error()));

    Json out = Json::object();
    out["now"] = rfc3339(now);
    out["model"] = model.id;
    out["gameDelayHours"] = game_delay_hours(delay);
    out["gameBlendHours"] = 3;
    // The cycle due by the clock, loaded or not; `activeLoadedCycle` can differ from it.
    out["gameActiveCycle"] = rfc3339(wind::due_cycle(now, delay));
    out["gameWind"] = std::move(game_wind);
    out["activeLoadedCycle"] = active ? Json(rfc3339(active->cycle)) : Json(nullptr);
    out["expectedLeads"] = expected;
    out["loaded"] = std::move(loaded);
    out["available"] = std::move(available);
    out["fetch"] = feed::model_status_json(status);
    out["models"] = std::move(*models);
    return out;
}

}  // namespace mrv::api
