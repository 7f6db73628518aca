#pragma once
// The wind that routes, sail runs, projections and the wind answers read: one run as stored,
// a blend of runs read the way the game reads them, or another source shifted in speed and
// direction. Each kind holds a shared immutable record, so a copy shares it and any number of
// threads may sample it at once.
#include <cstddef>
#include <memory>
#include <optional>
#include <variant>

#include "wind/run.hpp"
#include "wind/run_blend.hpp"
#include "wind/run_window.hpp"

namespace mrv::wind {

struct WindOffset;

class WindSource {
    using Held = std::variant<wind::SharedRun, std::shared_ptr<const RunBlend>, std::shared_ptr<const WindOffset>>;
    Held held_;

    explicit WindSource(Held held) : held_(std::move(held)) {}

    template <std::size_t I>
    auto held() const -> decltype(std::get_if<I>(&held_)->get()) {
        auto p = std::get_if<I>(&held_);
        return p ? p->get() : nullptr;
    }

public:
    enum class Kind { Run, Blend, Offset };

    // One run, linear in time between its leads. The run must not be null.
    static WindSource run(wind::SharedRun run);
    // The blend must not be null.
    static WindSource blend(std::shared_ptr<const RunBlend> blend);
    // `inner` shifted by `tws` knots and `twd` degrees; with a fade, the shift falls linearly
    // from `start` (seconds since 1970) to nothing `fade` seconds later.
    static WindSource offset(WindSource inner, std::optional<double> fade, double tws, double twd, double start);

    Kind kind() const { return Kind(held_.index()); }
    // The held record of the kind; null for another kind.
    const wind::Run* as_run() const { return held<0>(); }
    const RunBlend* as_blend() const { return held<1>(); }
    const WindOffset* as_offset() const { return held<2>(); }

    // The times the source can be read at: a run's lead window, a blend's span (+inf to -inf
    // when it holds no run), or the span of the source an offset shifts.
    TimeSpan span() const;
};

struct WindOffset {
    WindSource inner;
    std::optional<double> fade;  // seconds
    double tws = 0;  // knots added
    double twd = 0;  // degrees added
    double start = 0;  // when the fade begins, seconds since 1970
};

// The wind of the source at a position (degrees) and time (seconds since 1970), or why it
// cannot be read there (passed through unchanged from the run that refused). Allocates nothing
// and takes no lock.
wind::SampleResult<WindReading> wind_source_sample(const WindSource& source, double lat, double lon, double t);

// The source read at many positions at one time, as `wind_source_sample` reads it: a run's
// leads around the time are found once. Blends and offsets are read as they are.
class WindAtTime {
public:
    WindAtTime(const WindSource& source, double t);
    wind::SampleResult<WindReading> sample(double lat, double lon) const;
    // The same to the bit, a run's cell corners read through the reader's own `cache`.
    wind::SampleResult<WindReading> sample(double lat, double lon, wind::CellCorners& cache) const;
    double time() const { return t_; }

private:
    const WindSource* source_;
    double t_;
    const wind::Run* run_ = nullptr;  // a run source's run
    wind::SampleResult<wind::LeadBracket> bracket_;  // its leads around t
};

}  // namespace mrv::wind
