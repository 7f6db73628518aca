/*
 * Chooses the wind that answers a request. run_for_request parses the cycle and then branches on
 * the model: GFS goes through select_runs into a blend of several runs, another model through
 * load_other_run to a single run checked by run_covers. sail_wind_source is a separate way in,
 * which rebuilds a blend from cycles already known.
 */
#include "api/weather/run_for_request.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "api/time_text.hpp"
#include "api/weather/run_cycles.hpp"
#include "wind/run_window.hpp"

namespace mrv::api {
namespace {

constexpr std::uint32_t kTwoDays = 48;

// Looks at the last lead only, so the leads must be in ascending order and not empty.
bool reaches_two_days(const wind::Run& run) { return run.leads.back() >= kTwoDays; }

// A start that cannot be converted is written as the default Instant, so the error message can
// still be made.
std::string start_text(double start) {
    const std::optional<Instant> t = instant_of_seconds(start);
    return utc_minutes_text(t ? *t : Instant{});
}

http::ApiResult<ChosenWind> gfs_wind(const RunLookup& lookup, std::optional<fetch::Cycle> cycle, double start,
                                     double until, std::uint32_t step) {
    std::vector<wind::SharedRun> base;
    std::chrono::nanoseconds delay{};
    {
        // The lock covers only the copying of shared pointers and of the delay, which therefore
        // belong to the same state of the store. The blend is built after it is released, so a
        // slow blend does not hold up a writer.
        auto held = lookup.runs_lock.read();
        const std::vector<wind::SharedRun>& runs = lookup.runs.runs();
        if (runs.empty()) {
            return std::unexpected(
                http::unavailable("no run is loaded (mrv-api --fetch, or mrv-fetch latest then POST /api/reload)"));
        }
        // The named cycle must itself be loaded, even though older runs join it below.
        if (cycle && !lookup.runs.get(*cycle)) {
            return std::unexpected(http::not_found(fmt::format("cycle {} is not loaded", cycle_text(*cycle))));
        }
        // A named cycle is an upper bound: with 00Z, 06Z and 12Z loaded and 06Z named, 00Z and 06Z
        // go on to the selection.
        for (const wind::SharedRun& run : runs) {
            if (!cycle || run->cycle <= *cycle) base.push_back(run);
        }
        delay = lookup.runs.delay();
    }
    auto blend = wind::RunBlend::shared(select_runs(std::move(base), lookup.now(), delay), delay, step == 0 ? 1 : step);
    if (!blend) return std::unexpected(http::bad_request(blend.error().message()));
    if (!(*blend)->runs_at(start)) {
        return std::unexpected(http::bad_request(fmt::format("no loaded run covers the start {}", start_text(start))));
    }
    const wind::Run& newest = *(*blend)->runs().back();
    const wind::TimeSpan span = (*blend)->span();
    // A bound that is not a number leaves the other one.
    const double window_end = std::fmax(start, std::fmin(until, span.end));
    // The window never ends before it starts: with start 100, until 50 and a span ending at 900,
    // fmin gives 50 and fmax brings it back to 100.
    std::vector<wind::WindSegment> segments = (*blend)->segments(start, window_end);
    return ChosenWind{
        wind::WindSource::blend(*blend), std::move(segments), "gfs", newest.cycle, span.end, newest.leads.back()};
}

http::ApiResult<ChosenWind> other_wind(const RunLookup& lookup, const fetch::Model& model,
                                       std::optional<fetch::Cycle> cycle, double start) {
    auto run = load_other_run(lookup, model, cycle);
    if (!run) return std::unexpected(std::move(run.error()));
    if (!run_covers(**run, start)) {
        return std::unexpected(
            http::bad_request(fmt::format("the run of {} ({}) does not cover the start {}", model.label,
                                          cycle_text((*run)->cycle), start_text(start))));
    }
    return run_last_time(std::move(*run));
}

}  // namespace

// The cycle text is parsed before the model is looked at, so a bad one is refused the same way for
// each model. The until and step values matter for GFS only. The parameter cycle_text hides the
// function of that name in this body.
http::ApiResult<ChosenWind> run_for_request(const RunLookup& lookup, const fetch::Model& model,
                                            std::optional<std::string_view> cycle_text, double start, double until,
                                            std::uint32_t step) {
    auto cycle = cycle_param(cycle_text);
    if (!cycle) return std::unexpected(std::move(cycle.error()));
    if (model.id == "gfs") return gfs_wind(lookup, *cycle, start, until, step);
    return other_wind(lookup, model, *cycle, start);
}

std::vector<wind::SharedRun> select_runs(std::vector<wind::SharedRun> runs, Instant now,
                                         std::chrono::nanoseconds delay) {
    const wind::UtcTime due = wind::due_cycle(now, delay);
    std::vector<wind::SharedRun> usable;
    // Pointers are copied and not moved, because the whole list may still be returned below. With
    // 06Z due, a 12Z run that ends at 24 h is left out, while one that reaches 48 h stays.
    for (const wind::SharedRun& run : runs) {
        if (run->cycle <= due || reaches_two_days(*run)) usable.push_back(run);
    }
    // Testing the usable runs is enough: the loop kept each run that reaches two days, so finding
    // none here means there is none in the full list either.
    if (std::ranges::any_of(usable, [](const wind::SharedRun& r) { return reaches_two_days(*r); })) return usable;
    return runs;
}

// A time that is not a number fails the comparisons and counts as not covered.
bool run_covers(const wind::Run& run, double t) {
    const wind::TimeSpan window = wind::lead_window(run);
    return window.start <= t && t < window.end;
}

// Unlike gfs_wind, this neither passes the runs through select_runs nor replaces a step of 0: the
// blend gets exactly the runs of the named cycles.
Result<wind::WindSource> sail_wind_source(std::span<const fetch::Cycle> cycles, std::chrono::nanoseconds delay,
                                          std::uint32_t step, const wind::WindStore& store) {
    auto runs = runs_of_cycles(cycles, store.runs());
    if (!runs) return std::unexpected(std::move(runs.error()));
    auto blend = wind::RunBlend::shared(std::move(*runs), delay, step);
    if (!blend) return std::unexpected(std::move(blend.error()));
    return wind::WindSource::blend(std::move(*blend));
}

}  // namespace mrv::api
