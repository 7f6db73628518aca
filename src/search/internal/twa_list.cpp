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
    out.clear();
    if (!(range.lo <= range.hi)) return;
    const double lo = range.lo;
    const double hi = range.hi;

    // Coarse: lo, lo + step, ... below hi, then hi itself.
    const double step = settings.twa_step;
    for (std::size_t k = 0;; ++k) {
        const double v = lo + double(k) * step;
        if (!(v < hi - 1e-9)) break;
        out.push_back(v);
        if (!(step > 0)) break;
    }
    out.push_back(hi);

    // Fine, at both ends and around the angle sailed now.
    const double fine = settings.fine_step;
    const double span = settings.fine_span;
    sweep(lo, lo + span + 1e-9, fine, range, out);
    sweep(hi - span, hi + 1e-9, fine, range, out);
    const double now = std::fabs(current_twa);
    sweep(now - span, now + span + 1e-9, fine, range, out);

    if (settings.whole_degrees) {
        for (double& v : out) v = std::round(v);
    }
    // A stable insertion sort: the list is short, and this runs once per state on every worker
    // without asking the allocator for a buffer.
    for (std::size_t i = 1; i < out.size(); ++i) {
        const double v = out[i];
        const std::int64_t key = total_order_key(v);
        std::size_t j = i;
        for (; j > 0 && key < total_order_key(out[j - 1]); --j) out[j] = out[j - 1];
        out[j] = v;
    }
    std::size_t kept = 0;
    for (double v : out) {
        if (kept > 0 && std::fabs(v - out[kept - 1]) < 0.05) continue;
        out[kept++] = v;
    }
    out.resize(kept);
}

}  // namespace mrv::search
