#pragma once
// The runs of one model read the way the game reads its wind: a new run comes in force a fixed
// delay after its cycle and is blended in over three hours, and the wind is taken at the times
// of a whole-hour step grid (aligned on 1970-01-01 00:00 UTC) and interpolated between them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "wind/run.hpp"
#include "wind/run_window.hpp"

namespace mrv::wind {

// Metres per second in a knot, as the game divides wind speeds by it: in float.
inline constexpr float kMsPerKnot = 0.514444f;

// A wind as read by the route: where it comes from (degrees, [0, 360)) and its speed (knots, >= 0).
struct WindReading {
    double twd = 0;
    double tws = 0;
};

// Which runs make the wind at one time. Indices are into `RunBlend::runs()`.
struct RunsInForce {
    std::size_t run = 0;
    std::optional<std::size_t> previous;  // the run being blended out
    double previous_weight = 0;  // in (0, 1] when there is a previous run
};

// One piece of a time window over which the same runs make the wind.
struct WindSegment {
    double from = 0;
    double to = 0;
    std::optional<wind::UtcTime> blend_from;  // cycle of the run blended out
    wind::UtcTime cycle{};  // cycle of the run in force

    friend bool operator==(const WindSegment&, const WindSegment&) = default;
};

class RunBlend {
public:
    static constexpr double kBlendSeconds = 10800;

    // A blend of no run: it covers no time (its span is +inf to -inf) and every sample fails.
    RunBlend() = default;

    // The runs in any order; `delay` after its cycle a run comes in force (whole seconds,
    // truncated); `step` hours between the times the wind is read (0 counts as 1).
    // Fails with "one run at least" or "two runs of one cycle".
    static Result<RunBlend> make(std::vector<wind::SharedRun> runs, std::chrono::nanoseconds delay, std::uint32_t step);
    static Result<std::shared_ptr<const RunBlend>> shared(std::vector<wind::SharedRun> runs,
                                                          std::chrono::nanoseconds delay, std::uint32_t step);

    const std::vector<wind::SharedRun>& runs() const { return runs_; }
    double delay() const { return delay_; }
    double blend() const { return kBlendSeconds; }
    std::uint32_t step() const { return step_; }

    // The runs in force at `t`; none when no run's lead window holds it.
    std::optional<RunsInForce> runs_at(double t) const;

    // The earliest window start and the latest window end over the runs.
    TimeSpan span() const { return span_; }

    // The wind vector (m/s) at one time of the step grid; `cell` is the position on the first
    // run's grid; `t` is the time asked for, used only in the error when no run covers `step_time`.
    wind::SampleResult<wind::WindUv> sample_at(double lat, double lon, const wind::GridCell& cell, double step_time,
                                               double t) const;

    // The wind at a position and time. Allocates nothing.
    wind::SampleResult<WindReading> sample(double lat, double lon, double t) const;

    // The pieces of [from, to] with the runs that make their wind; pieces no run covers are left out.
    std::vector<WindSegment> segments(double from, double to) const;

private:
    struct RunTimes {
        double cycle = 0;
        TimeSpan window;
        bool first_grid = false;  // shares the first run's grid
    };

    wind::SampleResult<wind::WindUv> read_run(std::size_t index, double lat, double lon, const wind::GridCell& cell,
                                              double step_time) const;
    wind::SampleError uncovered(double t) const;

    std::vector<wind::SharedRun> runs_;  // cycle ascending
    std::vector<RunTimes> times_;  // one per run
    TimeSpan span_{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    double delay_ = 0;
    std::uint32_t step_ = 1;
};

}  // namespace mrv::wind
