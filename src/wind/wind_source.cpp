/*
 * Reads wind direction and speed out of a source according to its kind. A run first finds the
 * leads around the time, then samples the position between them; a blend samples itself; an offset
 * samples its inner source through the same entry point and shifts the result. An error met on the
 * way is handed up unchanged. WindAtTime does a run's time step once, at construction, and its
 * samples reuse the result.
 */
#include "wind/wind_source.hpp"

#include <algorithm>
#include <cmath>

#include "base/fatal.hpp"
#include "geometry/wrap.hpp"

namespace mrv::wind {
namespace {

// A wind direction in [0, 360), where zero is always +0.
double wrap_direction(double x) {
    const double r = geometry::wrap360(x);
    return r == 0 ? 0.0 : r;
}

wind::SampleResult<wind::LeadBracket> run_bracket(const wind::Run& run, double t) {
    // The bracket is asked for in hours after the cycle: 5400 seconds past it is 1.5.
    return run.bracket((t - cycle_seconds(run)) / 3600);
}

wind::SampleResult<WindReading> reading_of(const wind::SampleResult<wind::WindSample>& s) {
    if (!s) return std::unexpected(s.error());
    return WindReading{double(s->direction), double(s->speed / kMsPerKnot)};
}

wind::SampleResult<WindReading> sample_bracketed(const wind::Run& run, double lat, double lon,
                                                 const wind::SampleResult<wind::LeadBracket>& bracket) {
    if (!bracket) return std::unexpected(bracket.error());
    return reading_of(run.sample_wind(lat, lon, *bracket));
}

wind::SampleResult<WindReading> sample_run(const wind::Run& run, double lat, double lon, double t) {
    return sample_bracketed(run, lat, lon, run_bracket(run, t));
}

wind::SampleResult<WindReading> sample_offset(const WindOffset& offset, double lat, double lon, double t) {
    auto inner = wind_source_sample(offset.inner, lat, lon, t);
    if (!inner) return inner;
    double g = 1;
    if (offset.fade) {
        const double fade = *offset.fade;
        if (fade > 0) {
            // The weight of the shift: with a fade of 3600, 900 seconds after the start gives
            // 0.75. Before the start the clamp holds it at 1. Once it is 0 the inner reading goes
            // back as it is, without wrapping or limiting.
            g = std::clamp(1 - (t - offset.start) / fade, 0.0, 1.0);
            if (g == 0) return inner;
        } else if (!(t <= offset.start)) {
            return inner;
        }
    }
    // A direction of 350 shifted by 20 wraps to 10, and 5 knots shifted by -8 stops at 0.
    return WindReading{wrap_direction(inner->twd + offset.twd * g), std::max(inner->tws + offset.tws * g, 0.0)};
}

}  // namespace

WindSource WindSource::run(wind::SharedRun run) {
    expect(run != nullptr, "a wind source was given a null run");
    // The index must follow the order of Kind, because kind() casts the variant's index to it.
    return WindSource(Held(std::in_place_index<0>, std::move(run)));
}

WindSource WindSource::blend(std::shared_ptr<const RunBlend> blend) {
    expect(blend != nullptr, "a wind source was given a null blend");
    return WindSource(Held(std::in_place_index<1>, std::move(blend)));
}

WindSource WindSource::offset(WindSource inner, std::optional<double> fade, double tws, double twd, double start) {
    return WindSource(Held(std::in_place_index<2>,
                           std::make_shared<const WindOffset>(WindOffset{std::move(inner), fade, tws, twd, start})));
}

TimeSpan WindSource::span() const {
    // Offsets can be nested, and none changes the readable times, so the walk goes inward to the
    // run or blend at the core.
    const WindSource* at = this;
    while (const WindOffset* offset = at->as_offset()) at = &offset->inner;
    if (const wind::Run* run = at->as_run()) return lead_window(*run);
    return at->as_blend()->span();
}

wind::SampleResult<WindReading> wind_source_sample(const WindSource& source, double lat, double lon, double t) {
    switch (source.kind()) {
        case WindSource::Kind::Run: return sample_run(*source.as_run(), lat, lon, t);
        case WindSource::Kind::Blend: return source.as_blend()->sample(lat, lon, t);
        case WindSource::Kind::Offset: return sample_offset(*source.as_offset(), lat, lon, t);
    }
    fatal("a wind source of no known kind");
}

// Keeps a pointer to the source, which must outlive this object. The bracket is built from run_,
// so run_ must stay declared before it; for other kinds it is an unread default.
WindAtTime::WindAtTime(const WindSource& source, double t)
    : source_(&source),
      t_(t),
      run_(source.as_run()),
      bracket_(run_ != nullptr ? run_bracket(*run_, t) : wind::SampleResult<wind::LeadBracket>(wind::LeadBracket{})) {}

wind::SampleResult<WindReading> WindAtTime::sample(double lat, double lon) const {
    if (run_ != nullptr) return sample_bracketed(*run_, lat, lon, bracket_);
    return wind_source_sample(*source_, lat, lon, t_);
}

wind::SampleResult<WindReading> WindAtTime::sample(double lat, double lon, wind::CellCorners& cache) const {
    // Only a run uses the cache.
    if (run_ == nullptr) return wind_source_sample(*source_, lat, lon, t_);
    if (!bracket_) return std::unexpected(bracket_.error());
    return reading_of(run_->sample_wind(lat, lon, *bracket_, cache));
}

}  // namespace mrv::wind
