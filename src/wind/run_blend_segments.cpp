// Which runs make the wind over a time window, for the answers that describe a blend.
#include <algorithm>
#include <cmath>

#include "wind/run_blend.hpp"

namespace mrv::wind {
namespace {

// In seconds: a window shorter than this is answered as one instant, and bounds no further apart
// than this count as one.
constexpr double kSameTime = 1e-6;

}  // namespace

std::vector<WindSegment> RunBlend::segments(double from, double to) const {
    auto segment = [&](const RunsInForce& in_force, double x0, double x1) {
        WindSegment s{x0, x1, std::nullopt, runs_[in_force.run]->cycle};
        if (in_force.previous) s.blend_from = runs_[*in_force.previous]->cycle;
        return s;
    };
    std::vector<WindSegment> out;
    // A window whose end lies before its start lands here too, its length being negative, and is
    // answered from its start alone.
    if (to - from < kSameTime) {
        if (auto in_force = runs_at(from)) out.push_back(segment(*in_force, from, to));
        return out;
    }
    // Where the runs in force or their weights may change.
    std::vector<double> bounds{from, to};
    for (const RunTimes& times : times_) {
        for (double x :
             {times.cycle + delay_, times.cycle + delay_ + kBlendSeconds, times.window.start, times.window.end}) {
            bounds.push_back(x);
        }
    }
    // Written as a negation so that a bound that is not a number is dropped as well.
    std::erase_if(bounds, [&](double x) { return !(x >= from && x <= to); });
    if (bounds.size() < 2) return out;
    std::sort(bounds.begin(), bounds.end());
    std::vector<double> kept{bounds.front()};
    for (double x : bounds) {
        if (std::abs(x - kept.back()) > kSameTime) kept.push_back(x);
    }
    for (std::size_t i = 1; i < kept.size(); ++i) {
        const double x0 = kept[i - 1], x1 = kept[i];
        // The middle of a piece stays clear of its ends, where the runs in force may just be
        // changing.
        const std::optional<RunsInForce> in_force = runs_at((x0 + x1) / 2);
        if (!in_force) continue;
        WindSegment s = segment(*in_force, x0, x1);
        // A bound where the same runs stay in force splits nothing: pieces 0 to 3600 and 3600 to
        // 7200 with equal cycles become 0 to 7200. After a stretch no run covers, the last piece
        // ends before x0, so the two stay apart.
        if (!out.empty() && out.back().cycle == s.cycle && out.back().blend_from == s.blend_from &&
            std::abs(out.back().to - x0) <= kSameTime) {
            out.back().to = x1;
        } else {
            out.push_back(s);
        }
    }
    return out;
}

}  // namespace mrv::wind
