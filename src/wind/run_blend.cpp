/*
 * Reads the wind at a place and time from several forecast runs, passing gradually from an older
 * run to a newer one. make sorts the runs by cycle and fills times_ in the same order, so one
 * index serves both lists. sample reads the two time steps around the moment asked for; for each,
 * sample_at has runs_at choose the runs and read_run fetch their vectors. Vectors are blended
 * first between runs, then between steps, and turned into direction and speed only at the end.
 */
#include "wind/run_blend.hpp"

#include <algorithm>
#include <cmath>

#include "base/fatal.hpp"
#include "geometry/geodesy.hpp"

namespace mrv::wind {
namespace {

// Direction and speed of a vector in m/s, in float as the game computes them.
WindReading reading_of(wind::WindUv uv) {
    float twd = 0;
    // Calm is given direction 0 here; atan2 of two negated zeros would make it 180.
    if (uv.u != 0 || uv.v != 0) {
        // Both signs are turned to get where the wind comes from: u = -5, v = 0 blows westward and
        // gives 90, while u = 5 gives -90, then 270.
        twd = std::atan2(-uv.u, -uv.v) * geometry::kRadToDegF32;
        if (twd < 0) twd += 360.0f;
    }
    // A tiny negative angle rounds up to 360 in float; -0 (wind from due north) is written 0.
    if (twd >= 360.0f || twd == 0) twd = 0;
    const float tws = std::sqrt(uv.u * uv.u + uv.v * uv.v) / kMsPerKnot;
    return {double(twd), double(tws)};
}

}  // namespace

Result<RunBlend> RunBlend::make(std::vector<wind::SharedRun> runs, std::chrono::nanoseconds delay, std::uint32_t step) {
    // Comes before the sort, which reads each run's cycle.
    for (const wind::SharedRun& run : runs) expect(run != nullptr, "a blend was given a null run");
    std::stable_sort(runs.begin(), runs.end(),
                     [](const wind::SharedRun& a, const wind::SharedRun& b) { return a->cycle < b->cycle; });
    if (runs.empty()) return fail("one run at least");
    for (std::size_t i = 1; i < runs.size(); ++i) {
        if (runs[i]->cycle == runs[i - 1]->cycle) return fail("two runs of one cycle");
    }
    RunBlend blend;
    blend.delay_ = double(std::chrono::duration_cast<std::chrono::seconds>(delay).count());
    // A step of 0 becomes 1 hour, since sample divides by the step.
    blend.step_ = step == 0 ? 1 : step;
    blend.times_.reserve(runs.size());
    for (const wind::SharedRun& run : runs) {
        const TimeSpan window = lead_window(*run);
        blend.times_.push_back({cycle_seconds(*run), window, run->grid == runs.front()->grid});
        blend.span_.start = std::min(blend.span_.start, window.start);
        blend.span_.end = std::max(blend.span_.end, window.end);
    }
    blend.runs_ = std::move(runs);
    return blend;
}

Result<std::shared_ptr<const RunBlend>> RunBlend::shared(std::vector<wind::SharedRun> runs,
                                                         std::chrono::nanoseconds delay, std::uint32_t step) {
    auto blend = make(std::move(runs), delay, step);
    if (!blend) return std::unexpected(std::move(blend.error()));
    return std::make_shared<const RunBlend>(std::move(*blend));
}

std::optional<RunsInForce> RunBlend::runs_at(double t) const {
    auto holds = [&](std::size_t i) { return times_[i].window.start <= t && t <= times_[i].window.end; };
    // Newest first: the run must have passed its delay and its leads must cover t. The negated
    // comparison also skips a t that is not a number.
    for (std::size_t k = runs_.size(); k-- > 0;) {
        if (!(t >= times_[k].cycle + delay_) || !holds(k)) continue;
        RunsInForce found{k, std::nullopt, 0};
        // A quarter of the way through the blend period w is 0.25, and an older run, if one is
        // found, weighs 0.75.
        const double w = std::clamp((t - times_[k].cycle - delay_) / kBlendSeconds, 0.0, 1.0);
        if (w < 1) {
            // The nearest older run that covers t. Its delay needs no test: its cycle is earlier,
            // so it came in force before run k.
            for (std::size_t j = k; j-- > 0;) {
                if (holds(j)) {
                    found.previous = j;
                    found.previous_weight = 1 - w;
                    break;
                }
            }
        }
        return found;
    }
    // No run has come in force yet at t: the oldest that covers it, alone.
    for (std::size_t k = 0; k < runs_.size(); ++k) {
        if (holds(k)) return RunsInForce{k, std::nullopt, 0};
    }
    return std::nullopt;
}

wind::SampleError RunBlend::uncovered(double t) const {
    const double hours = (t - span_.start) / 3600;
    if (span_.start <= t) {
        const double whole = std::trunc((span_.end - span_.start) / 3600);
        std::uint32_t last = 0;
        // Limited before the conversion, which is undefined for a double outside the range of the
        // integer. A span of 120.5 h gives 120.
        if (whole >= double(std::numeric_limits<std::uint32_t>::max())) {
            last = std::numeric_limits<std::uint32_t>::max();
        } else if (whole > 0) {  // not a number stays 0
            last = std::uint32_t(whole);
        }
        return wind::SampleError::after_last_lead(hours, last);
    }
    return wind::SampleError::before_first_lead(hours, 0);
}

wind::SampleResult<wind::WindUv> RunBlend::read_run(std::size_t index, double lat, double lon,
                                                    const wind::GridCell& cell, double step_time) const {
    const wind::Run& run = *runs_[index];
    const RunTimes& times = times_[index];
    const double hours = (step_time - times.cycle) / 3600;
    // The cell passed in was located on the oldest run's grid and fits only runs with an equal
    // one; the others locate the position themselves.
    if (times.first_grid) return run.sample_stepped(cell, hours, step_);
    auto own = run.locate(lat, lon);
    if (!own) return std::unexpected(own.error());
    return run.sample_stepped(*own, hours, step_);
}

wind::SampleResult<wind::WindUv> RunBlend::sample_at(double lat, double lon, const wind::GridCell& cell,
                                                     double step_time, double t) const {
    const std::optional<RunsInForce> in_force = runs_at(step_time);
    if (!in_force) return std::unexpected(uncovered(t));
    auto uv = read_run(in_force->run, lat, lon, cell, step_time);
    if (!uv || !in_force->previous) return uv;
    auto previous = read_run(*in_force->previous, lat, lon, cell, step_time);
    if (!previous) return previous;
    // With u = 10 here, 6 in the previous run and a weight of 0.25, the result is 10 + 0.25 x (6 -
    // 10) = 9.
    const float w = float(in_force->previous_weight);
    uv->u = uv->u + w * (previous->u - uv->u);
    uv->v = uv->v + w * (previous->v - uv->v);
    return uv;
}

wind::SampleResult<WindReading> RunBlend::sample(double lat, double lon, double t) const {
    if (runs_.empty()) return std::unexpected(uncovered(t));
    const double step_seconds = double(step_) * 3600;
    // The step at or before t: with 3-hour steps, t = 14400 s gives t0 = 10800 s and w = 1/3.
    const double t0 = std::floor(t / step_seconds) * step_seconds;
    auto cell = runs_.front()->locate(lat, lon);
    if (!cell) return std::unexpected(cell.error());
    auto a = sample_at(lat, lon, *cell, t0, t);
    if (!a) return std::unexpected(a.error());
    const float w = float((t - t0) / step_seconds);
    // Exactly on a step the next one is not read, so the last step covered can be sampled though
    // nothing follows it.
    if (w == 0) return reading_of(*a);
    auto b = sample_at(lat, lon, *cell, t0 + step_seconds, t);
    if (!b) return std::unexpected(b.error());
    // Components are interpolated, not angles: equal winds from 350 and 10 degrees meet at north,
    // not at 180.
    return reading_of({a->u + w * (b->u - a->u), a->v + w * (b->v - a->v)});
}

}  // namespace mrv::wind
