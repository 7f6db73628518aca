/*
 * Brings one model's newest published cycle from the mirrors to a usable run. fetch_pass finds the
 * cycle by stepping back from the newest possible one, downloads the wind units still missing,
 * then the display fields, and rereads the catalogue after the downloads to learn what really
 * landed. GFS may first get the run before the newest, and its newest run is published in growing
 * steps; for other models nothing is published here, only cached runs that have become too short
 * or too old are dropped. The stored runs are read under runs_lock, and progress and errors go
 * into the shared fetch status.
 */
#include "feed/fetch_pass.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "base/log.hpp"
#include "feed/pass_guard.hpp"
#include "feed/pass_leads.hpp"
#include "feed/publish_run.hpp"
#include "fetch/inventory.hpp"
#include "wind/run_blend.hpp"

namespace mrv::feed {
namespace {

using fetch::Cycle;
using fetch::Model;
using fetch::StepOutcome;
using fetch::Task;
using fetch::Unit;

// The most wind units a quick pass downloads.
constexpr std::size_t kQuickUnits = 12;
constexpr std::size_t kProbes = 3;

// Decimal megabytes for the log: 2500000 bytes give 2.5.
double mb(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

bool is_gfs(const Model& model) { return model.id == fetch::gfs_model().id; }

// Whether one cycle is published: its lead-0 inventory, or a 16-byte probe of its lead-0 wind file.
Task<Result<bool>> cycle_published(const Model& model, const fetch::FetchClient& client, Cycle cycle) {
    const fetch::FileKey key{&model, std::string(model.products.front()), cycle, 0};
    if (auto path = fetch::inventory_url(key)) {
        auto text = co_await fetch::fetch_text_from_mirrors(client, *path);
        if (!text) co_return fail(std::move(text.error()));
        // An answer that holds no text means not published; only a failed fetch is an error.
        // newest_published treats the two differently.
        co_return std::holds_alternative<fetch::GotText>(*text);
    }
    const fetch::ModelVariable* variable = fetch::model_variable(model, "ugrd10");
    if (!variable) co_return fail("{} has no {}", model.id, "ugrd10");
    // A model without an inventory address is checked by its wind file instead, which needs the
    // variable's name for the path.
    auto got = co_await fetch::fetch_from_mirrors(client, model.file_path(key, variable->name), fetch::Probe{});
    if (!got) co_return fail(std::move(got.error()));
    co_return std::holds_alternative<fetch::Got>(*got);
}

// The newest published cycle among the candidate and the two before it, with the first error
// met on the way; none found and an error: the error.
Task<Result<std::optional<Cycle>>> newest_published(const Model& model, const fetch::FetchClient& client, Instant now) {
    Cycle candidate = fetch::newest_cycle_at(model, now);
    std::optional<Error> first_error;
    // The candidate moves back one cycle each round, so an outage of the newest cycle's files
    // still leaves two older ones to work on.
    for (std::size_t probe = 0; probe < kProbes; ++probe) {
        auto published = co_await cycle_published(model, client, candidate);
        if (published && *published) {
            // An error from a newer candidate does not fail the pass once an older cycle is found,
            // but it is logged, since the pass may then be working on a cycle that is not the
            // newest.
            if (first_error) {
                logger("mrv_fetch::latest")
                    ->warn("a newer cycle could not be checked: working on {} model={} error={}",
                           fetch::cycle_text(candidate), model.id, first_error->chain());
            }
            co_return std::optional<Cycle>(candidate);
        }
        // Only the first error is kept, the one from the newest cycle that could not be checked,
        // and the search goes on.
        if (!published && !first_error) first_error = std::move(published.error());
        // Asking for one second before the candidate gives the cycle before it whatever the
        // model's spacing: after 12:00 the question is put at 11:59:59, so 12:00 cannot come back.
        candidate = fetch::newest_cycle_at(model, candidate - std::chrono::seconds(1));
    }
    // With an error on the way, "nothing published" is not certain, so the error is returned. The
    // empty answer is left for the case where all the checks succeeded and said no.
    if (first_error) co_return fail(std::move(*first_error));
    co_return std::optional<Cycle>();
}

// Plans one cycle with the given leads and variables and returns the units the data directory and
// catalogue still lack. Each pass asks afresh, so units left out or failed earlier come up again
// without a list of them being kept.
Result<std::vector<Unit>> missing_units(const FeedState& state, fetch::Catalogue& catalogue, const Model& model,
                                        Cycle cycle, std::vector<std::uint32_t> leads,
                                        std::vector<fetch::Variable> variables) {
    auto plan =
        fetch::new_plan(model, std::string(model.products.front()), {cycle}, std::move(leads), std::move(variables));
    if (!plan) return fail(std::move(plan.error()));
    auto selection = fetch::units_to_fetch(*plan, state.data_dir, catalogue);
    if (!selection) return fail(std::move(selection.error()));
    return std::move(selection->units);
}

std::vector<fetch::Variable> wind_variables() { return *fetch::parse_variables({}); }

// The planned leads whose catalogued entry holds the whole wind, in plan order.
std::vector<std::uint32_t> wind_leads_of(std::span<const std::uint32_t> planned,
                                         std::span<const fetch::LeadVariables> catalogued) {
    std::vector<std::uint32_t> out;
    for (const std::uint32_t lead : planned) {
        const auto it = std::ranges::find(catalogued, lead, &fetch::LeadVariables::lead_h);
        if (it != catalogued.end() && holds_wind(*it)) out.push_back(lead);
    }
    return out;
}

// Publishes what the catalogue holds of the cycle, the pass's progress showing "load".
Result<void> publish_catalogued(FeedState& state, fetch::Catalogue& catalogue, Cycle cycle, PublishMode mode) {
    const Model& gfs = fetch::gfs_model();
    auto catalogued = catalogue.leads(gfs.id, gfs.products.front(), cycle);
    if (!catalogued) return fail(std::move(catalogued.error()));
    // The length is measured from the catalogue at this moment, so a second call after more
    // downloads publishes a longer run of the same cycle.
    const std::size_t n = complete_lead_hours(gfs, cycle, *catalogued).size();
    const bool msl = lead0_has_msl(*catalogued);
    mark_loading(state.fetch_status, gfs.id);
    return publish_run(state, catalogue, cycle, n, msl, mode);
}

// Judges by the last lead alone, which relies on a run's leads being in ascending order. A run
// that is not stored or has no leads reaches nothing, even when `hours` is 0.
bool run_reaches(FeedState& state, Cycle cycle, std::uint32_t hours) {
    auto held = state.runs_lock.read();
    const wind::SharedRun run = state.runs.get(cycle);
    return run && !run->leads.empty() && run->leads.back() >= hours;
}

// The run the game still sails, fetched as far as it needs and loaded. Its failures are only
// warned: the newest cycle is fetched all the same.
Task<Result<void>> fetch_run_before(FeedState& state, const FetchLoopConfig& config, const FetchPlan& plan,
                                    const fetch::FetchClient& client, fetch::Catalogue& catalogue,
                                    const RunBeforeWindow& window, PassFailures& failures) {
    const Model& gfs = fetch::gfs_model();
    const auto log = logger("mrv_api::fetch");
    const std::string text = fetch::cycle_text(window.cycle);
    std::vector<std::uint32_t> leads;
    // Leads past the window are not needed, as the game has moved to the newest run by then: with
    // 15 h, leads 12 and 15 are kept and 18 is not.
    for (const std::uint32_t lead : plan.gfs_leads) {
        if (lead <= window.hours) leads.push_back(lead);
    }
    auto units = missing_units(state, catalogue, gfs, window.cycle, leads, wind_variables());
    if (!units) co_return fail(std::move(units.error()));
    if (!units->empty()) {
        log->info(
            "fetching the run before, which the game sails until the newest is blended in model=gfs cycle={} "
            "units={} to_h={}",
            text, units->size(), window.hours);
        auto step = co_await download_unless_dropped(std::move(*units), "wind", gfs, window.cycle, state, config,
                                                     client, catalogue, &failures);
        // Only an error of the whole download ends the work here. Units that failed one by one are
        // counted in the step and noted in `failures`, and what did land is still published.
        if (!step) co_return fail(std::move(step.error()));
        log->info("the run before fetched model=gfs fetched={} failed={} not_published={} mb={:.1f}", step->fetched,
                  step->failed, step->not_published.size(), mb(step->bytes));
    }
    if (!config.display_on_demand) {
        // Read after the wind download, so that display fields are asked for only where the wind
        // is in.
        auto catalogued = catalogue.leads(gfs.id, gfs.products.front(), window.cycle);
        if (!catalogued) co_return fail(std::move(catalogued.error()));
        auto display = missing_units(state, catalogue, gfs, window.cycle, wind_leads_of(leads, *catalogued),
                                     fetch::display_variables(gfs));
        if (!display) co_return fail(std::move(display.error()));
        if (!display->empty()) {
            auto step = co_await download_unless_dropped(std::move(*display), "display", gfs, window.cycle, state,
                                                         config, client, catalogue, &failures);
            if (!step) co_return fail(std::move(step.error()));
            log->info("the run before's fields for display fetched model=gfs cycle={} fetched={} failed={} mb={:.1f}",
                      text, step->fetched, step->failed, mb(step->bytes));
        }
    }
    // Reached also when nothing had to be fetched: the files may all be on disk while the store
    // does not yet hold the run.
    co_return publish_catalogued(state, catalogue, window.cycle, PublishMode::RunBefore);
}

// The units of leads up to `hours` ahead of the rest; none when either side would be empty.
std::size_t first_hours_cut(std::span<const Unit> units, std::uint32_t hours) {
    // Needs the units in order of lead, as everything before the first one past `hours` is
    // counted. Leads 0, 3, 6, 9 with 6 h give 3; when no lead is past it the result is the full
    // size, and the caller skips both that and 0.
    const auto it = std::ranges::find_if(units, [&](const Unit& u) { return u.key.lead > hours; });
    return static_cast<std::size_t>(it - units.begin());
}

// With no run stored, 6 h are loaded first so that there is soon something to sail, then 48 h.
// Beside a stored run the short step is left out. The span points at static arrays, so it stays
// valid after the lock is released.
std::span<const std::uint32_t> first_hours_steps(FeedState& state) {
    static constexpr std::array<std::uint32_t, 2> kFromNothing{6, 48};
    static constexpr std::array<std::uint32_t, 1> kBesideARun{48};
    auto held = state.runs_lock.read();
    if (state.runs.runs().empty()) return kFromNothing;
    return kBesideARun;
}

// The cached runs of another model that the catalogue has outgrown.
void drop_outgrown_runs(FeedState& state, const Model& model, Cycle cycle, std::size_t n, bool msl, bool complete) {
    // A run of this cycle goes when it has fewer leads than the catalogue now has complete, say 40
    // against 57, or lacks the msl that lead 0 now holds. Runs of older cycles go only once this
    // one is complete, so they stay available until then.
    forget_runs(state, [&](const wind::Run& run) {
        if (run.model != model.id) return false;
        if (run.cycle == cycle) return run.leads.size() < n || (msl && !run.msl);
        return complete && run.cycle < cycle;
    });
}

}  // namespace

std::optional<RunBeforeWindow> run_before_window(Cycle newest, Instant now, std::chrono::nanoseconds game_delay,
                                                 std::uint64_t runs_kept) {
    // The moment the newest run is fully blended in. A newest cycle of 12:00 with a delay of 5 h
    // 30 min and a 3 h blend gives 20:30.
    const Instant end =
        Instant(newest) + game_delay + std::chrono::seconds(static_cast<std::int64_t>(wind::RunBlend::kBlendSeconds));
    if (runs_kept < 2 || now >= end) return std::nullopt;
    const Cycle before = fetch::newest_cycle_at(fetch::gfs_model(), newest - std::chrono::seconds(1));
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(end - Instant(before)).count();
    // Rounded up so that the run covers the whole last hour: from 06:00 to 20:30 is 870 minutes,
    // 14 full hours and a rest, so 15.
    const auto hours = minutes / 60 + (minutes % 60 != 0 ? 1 : 0);
    // The clamp keeps the cast in range and turns a negative span, possible with a negative delay,
    // into 0.
    return RunBeforeWindow{before, static_cast<std::uint32_t>(std::clamp<std::int64_t>(hours, 0, UINT32_MAX))};
}

bool needs_first_hours(FeedState& state, Cycle cycle) {
    auto held = state.runs_lock.read();
    for (const wind::SharedRun& run : state.runs.runs()) {
        if (run->cycle > cycle) return false;
    }
    const wind::SharedRun run = state.runs.get(cycle);
    if (!run) return true;
    // The 48 matches the last step in first_hours_steps: once a run reaches that far, the steps
    // have done their work. Change the two together.
    return run->leads.empty() || run->leads.back() < 48;
}

Task<Result<void>> fetch_pass(FeedState& state, const FetchLoopConfig& config, const FetchPlan& plan,
                              const Model& model, const fetch::FetchClient& client, fetch::Catalogue& catalogue,
                              bool quick) {
    const Instant now = state.clock.now();
    const std::string_view product = model.products.front();
    const auto log = logger("mrv_api::fetch");
    // Written before the search, so a check that fails or finds no cycle still counts as a check.
    update_model_status(state.fetch_status, model.id, [&](ModelStatus& s) { s.last_check = now; });

    auto found = co_await newest_published(model, client, now);
    if (!found) co_return fail(std::move(found.error()));
    if (!*found) co_return Result<void>();
    const Cycle cycle = **found;
    const std::string text = fetch::cycle_text(cycle);
    const PassGuard guard(state.fetch_status, model.id);
    PassFailures failures(state.fetch_status, model.id);
    update_model_status(state.fetch_status, model.id, [&](ModelStatus& s) {
        // Reset only when the cycle changes; otherwise a repeated pass over the same cycle would
        // show its leads as 0 until the recount below.
        if (s.cycle == cycle) return;
        s.cycle = cycle;
        s.leads = 0;
        s.complete = false;
    });

    if (is_gfs(model)) {
        // Comes before the newest cycle because the game sails this run until the blend ends. It
        // is skipped when the stored run already reaches far enough.
        if (const auto window = run_before_window(cycle, now, state.runs.delay(), state.runs_kept)) {
            if (!run_reaches(state, window->cycle, window->hours)) {
                auto before = co_await fetch_run_before(state, config, plan, client, catalogue, *window, failures);
                if (!before) log->warn("the run before the newest model={} error={}", model.id, before.error().chain());
            }
        }
    }

    // The newest cycle's wind.
    const std::vector<std::uint32_t> planned = is_gfs(model) ? plan.gfs_leads : fetch::cycle_lead_hours(model, cycle);
    auto units = missing_units(state, catalogue, model, cycle, planned, wind_variables());
    if (!units) co_return fail(std::move(units.error()));
    // The units cut off stay uncatalogued, so a later pass picks them up, and the cycle counts as
    // incomplete until then.
    if (quick && units->size() > kQuickUnits) units->resize(kQuickUnits);
    if (is_gfs(model) && !quick && needs_first_hours(state, cycle)) {
        for (const std::uint32_t hours : first_hours_steps(state)) {
            const std::size_t cut = first_hours_cut(*units, hours);
            // Nothing to split: either all hours up to this step are already in, or no unit lies
            // beyond it and the download after the loop takes them all.
            if (cut == 0 || cut == units->size()) continue;
            std::vector<Unit> first(std::make_move_iterator(units->begin()),
                                    std::make_move_iterator(units->begin() + static_cast<std::ptrdiff_t>(cut)));
            // The moved-out units must go before the next step, whose cut is counted from the
            // front of what remains. From leads 0 to 120, the first step takes up to 6 h, the
            // second those after 6 up to 48 h, and the rest follows after the loop.
            units->erase(units->begin(), units->begin() + static_cast<std::ptrdiff_t>(cut));
            log->info("fetching the newest cycle to {} h first model={} cycle={} units={} rest={}", hours, model.id,
                      text, first.size(), units->size());
            auto step = co_await download_unless_dropped(std::move(first), "wind", model, cycle, state, config, client,
                                                         catalogue, &failures);
            if (!step) co_return fail(std::move(step.error()));
            log->info("the first {} h fetched model={} fetched={} failed={} mb={:.1f}", hours, model.id, step->fetched,
                      step->failed, mb(step->bytes));
            // Published between the downloads, so the first hours can be used while the later ones
            // are still coming in.
            if (auto published = publish_catalogued(state, catalogue, cycle, PublishMode::NewestPartial); !published) {
                co_return fail(std::move(published.error()));
            }
        }
    }
    if (!units->empty()) {
        log->info("fetching the newest cycle model={} cycle={} units={} quick={}", model.id, text, units->size(),
                  quick);
        auto step = co_await download_unless_dropped(std::move(*units), "wind", model, cycle, state, config, client,
                                                     catalogue, &failures);
        if (!step) co_return fail(std::move(step.error()));
        log->info("fetch pass done model={} fetched={} failed={} not_published={} mb={:.1f}", model.id, step->fetched,
                  step->failed, step->not_published.size(), mb(step->bytes));
    }

    // How far the cycle has come.
    auto catalogued = catalogue.leads(model.id, product, cycle);
    if (!catalogued) co_return fail(std::move(catalogued.error()));
    const std::vector<std::uint32_t> wind_leads = wind_leads_of(planned, *catalogued);
    // Comparing sizes is enough because wind_leads is picked out of `planned`; a single failed or
    // unpublished lead makes the cycle incomplete.
    const bool complete = wind_leads.size() == planned.size();
    update_model_status(state.fetch_status, model.id, [&](ModelStatus& s) {
        s.cycle = cycle;
        s.leads = wind_leads.size();
        s.expected = planned.size();
        s.complete = complete;
        // What failed in this pass stays shown until a pass fetches without a failure.
        if (failures.empty()) {
            s.last_error.reset();
        } else {
            s.last_error = failures.summary();
        }
    });

    // The display fields of the leads whose wind is in.
    const std::vector<std::uint32_t> display_leads =
        config.display_on_demand ? std::vector<std::uint32_t>{} : wind_leads;
    auto display = missing_units(state, catalogue, model, cycle, display_leads, fetch::display_variables(model));
    if (!display) co_return fail(std::move(display.error()));
    if (!display->empty()) {
        log->info("fetching the fields for display (clouds, rain, temperature, snow) model={} cycle={} units={}",
                  model.id, text, display->size());
        auto step = co_await download_unless_dropped(std::move(*display), "display", model, cycle, state, config,
                                                     client, catalogue, &failures);
        if (!step) co_return fail(std::move(step.error()));
        log->info("display pass done model={} fetched={} failed={} not_published={} mb={:.1f}", model.id, step->fetched,
                  step->failed, step->not_published.size(), mb(step->bytes));
    }

    // The run made usable.
    catalogued = catalogue.leads(model.id, product, cycle);
    if (!catalogued) co_return fail(std::move(catalogued.error()));
    std::vector<fetch::LeadVariables> planned_entries;
    for (const fetch::LeadVariables& entry : *catalogued) {
        // Leads catalogued under an earlier plan are left out of the display count, which would
        // otherwise pass the planned number. The binary search needs `planned` in ascending order.
        if (std::ranges::binary_search(planned, entry.lead_h)) planned_entries.push_back(entry);
    }
    const std::uint64_t display_count = display_leads_count(model, planned_entries);
    update_model_status(state.fetch_status, model.id, [&](ModelStatus& s) { s.display_leads = display_count; });
    const std::size_t n = complete_lead_hours(model, cycle, *catalogued).size();
    const bool msl = lead0_has_msl(*catalogued);
    if (is_gfs(model)) {
        mark_loading(state.fetch_status, model.id);
        auto published = publish_run(state, catalogue, cycle, n, msl,
                                     complete ? PublishMode::NewestComplete : PublishMode::NewestPartial);
        if (!published) co_return fail(std::move(published.error()));
    } else {
        drop_outgrown_runs(state, model, cycle, n, msl, complete);
    }
    co_return Result<void>();
}

}  // namespace mrv::feed
