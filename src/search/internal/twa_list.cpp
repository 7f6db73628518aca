#include "search/internal/twa_list.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/total_order.hpp"

namespace mrv::search {
namespace {

// Values v = from + k * step for k = 0, 1, ... while v <= until, kept when inside [lo, hi].
// A step that is not positive gives `from` alone, so a bad setting cannot loop for ever.
void sweep(double from, double until, double step, const TwaRange& r, std::vector<double>& out) {
    for (std::size_t k = 0;; ++k) {
        const double v = from + double(k) * step;
        if (!(v <= until)) break;
        if (r.lo <= v && v <= r.hi) out.push_back(v);
        if (!(step > 0)) break;
    }
}

// A stable insertion sort by the total order, for runs that do not rise (a setting that is not
// a number or not positive): short lists, no buffer asked of the allocator.
void sort_stable(std::vector<double>& out) {
    for (std::size_t i = 1; i < out.size(); ++i) {
        const double v = out[i];
        const std::int64_t key = total_order_key(v);
        std::size_t j = i;
        for (; j > 0 && key < total_order_key(out[j - 1]); --j) out[j] = out[j - 1];
        out[j] = v;
    }
}

}  // namespace

std::size_t twa_column(double tws) {
    const float ws = std::max(static_cast<float>(tws), 0.0f) / 0.1f;
    const float r = std::round(ws);
    if (!(r > 0.0f)) return 0;  // NaN too
    return r < 700.0f ? static_cast<std::size_t>(r) : 700;
}

TwaRange twa_range(float up_twa, float down_twa, const SearchSettings& settings) {
    const double up = up_twa;
    const double with_floor = std::max(up, settings.fine_step);
    TwaRange r{std::isnan(with_floor) ? up : with_floor, std::min(double(down_twa), 180.0)};
    if (settings.whole_degrees) {
        r.lo = std::ceil(r.lo);
        r.hi = std::floor(r.hi);
    }
    return r;
}

void twa_list(const TwaRange& range, double current_twa, const SearchSettings& settings, std::vector<double>& out) {
    std::vector<double> scratch;
    twa_list(range, current_twa, settings, out, scratch);
}

void twa_list(const TwaRange& range, double current_twa, const SearchSettings& settings, std::vector<double>& out,
              std::vector<double>& scratch) {
    out.clear();
    if (!(range.lo <= range.hi)) return;
    const double lo = range.lo;
    const double hi = range.hi;

    // Four runs, each rising on its own: the coarse sweep with hi, and the fine ones.
    std::size_t ends[4];
    const double step = settings.twa_step;
    for (std::size_t k = 0;; ++k) {
        const double v = lo + double(k) * step;
        if (!(v < hi - 1e-9)) break;
        out.push_back(v);
        if (!(step > 0)) break;
    }
    out.push_back(hi);
    ends[0] = out.size();
    const double fine = settings.fine_step;
    const double span = settings.fine_span;
    sweep(lo, lo + span + 1e-9, fine, range, out);
    ends[1] = out.size();
    sweep(hi - span, hi + 1e-9, fine, range, out);
    ends[2] = out.size();
    const double now = std::fabs(current_twa);
    sweep(now - span, now + span + 1e-9, fine, range, out);
    ends[3] = out.size();

    if (settings.whole_degrees) {
        for (double& v : out) v = std::round(v);  // rounding keeps each run rising
    }
    // Sorted by the total order, the list is one sequence of values whatever the sort (equal
    // keys are equal bits): the runs are merged, which costs a pass where sorting the whole list
    // cost a pass per value.
    const auto before = [](double a, double b) { return total_order_key(a) < total_order_key(b); };
    const std::size_t starts[4] = {0, ends[0], ends[1], ends[2]};
    bool runs_sorted = true;
    for (std::size_t r = 0; r < 4 && runs_sorted; ++r) {
        runs_sorted =
            std::is_sorted(out.begin() + std::ptrdiff_t(starts[r]), out.begin() + std::ptrdiff_t(ends[r]), before);
    }
    if (runs_sorted) {
        scratch.resize(out.size());
        const auto at = [&](std::size_t i) { return out.begin() + std::ptrdiff_t(i); };
        const auto mid = std::merge(at(0), at(ends[0]), at(ends[0]), at(ends[1]), scratch.begin(), before);
        std::merge(at(ends[1]), at(ends[2]), at(ends[2]), at(ends[3]), mid, before);
        std::merge(scratch.begin(), mid, mid, scratch.end(), out.begin(), before);
    } else {
        sort_stable(out);
    }
    std::size_t kept = 0;
    for (double v : out) {
        if (kept > 0 && std::fabs(v - out[kept - 1]) < 0.05) continue;
        out[kept++] = v;
    }
    out.resize(kept);
}

}  // namespace mrv::search
