/*
 * Blurs a row-major field with running-sum box averages, first along each row, then down the
 * columns. The row box is sized for each row because a degree of longitude shrinks towards the
 * poles, while one column box serves the whole field. The input vector and one scratch vector take
 * turns as source and target, and the result ends up in the input vector, which is returned.
 */
#include "fields/pressure_smoothing.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/fatal.hpp"
#include "geometry/geodesy.hpp"

namespace mrv::fields {
namespace {

constexpr double kSpreadKm = 100;
constexpr double kSmoothingKmPerDegree = 111.2;
constexpr double kMaxHalfWidth = 1'000'000;
constexpr std::uint32_t kMaxRowHalfWidth = 40;
constexpr int kPasses = 3;

// The half-width k whose three passes have the variance k(k + 1) = d², d in cells.
double half_width_for(double d) {
    // A box of width 2k + 1 has the variance k(k + 1) / 3, so k solves k² + k = d². With d = 3.6
    // the root is 3.13 and k becomes 3.
    const double k = std::round((std::sqrt(4 * d * d + 1) - 1) / 2);
    return std::clamp(k, 1.0, kMaxHalfWidth);
}

// One box pass over `count` values spaced `stride` apart starting at `first`.
void box_pass(const float* in, float* out, std::size_t count, std::size_t stride, std::uint32_t k, bool wrap) {
    const auto n = static_cast<std::int64_t>(count);
    auto at = [&](std::int64_t i) {
        if (wrap) {
            i %= n;
            if (i < 0) i += n;
        } else {
            i = std::clamp<std::int64_t>(i, 0, n - 1);
        }
        return static_cast<double>(in[static_cast<std::size_t>(i) * stride]);
    };
    const auto kk = static_cast<std::int64_t>(k);
    const double width = static_cast<double>(2 * kk + 1);
    double sum = 0;
    for (std::int64_t i = -kk; i <= kk; ++i) sum += at(i);
    for (std::int64_t c = 0; c < n; ++c) {
        out[static_cast<std::size_t>(c) * stride] = static_cast<float>(sum / width);
        sum += at(c + kk + 1);
        // The cell leaving the box has already been written in `out`, so `in` and `out` must not
        // overlap.
        sum -= at(c - kk);
    }
}

}  // namespace

// 1440 columns of 0.25 degrees give 360 and wrap; a grid that repeats its first meridian, with
// 1441, gives 360.25 and does not.
bool grid_is_global(const wind::LatLonGrid& grid) { return std::abs(grid.ni * grid.di - 360) < 1e-9; }

std::uint32_t row_half_width(const wind::LatLonGrid& grid, std::uint32_t row) {
    const double lat = grid.la1 - row * grid.dj;
    const double cosine = std::max(std::cos(lat * geometry::kDegToRad), 1e-9);
    const double d = kSpreadKm / (grid.di * kSmoothingKmPerDegree * cosine);
    auto k = static_cast<std::uint32_t>(half_width_for(d));
    // Keeps the box, 2k + 1 cells, no wider than the row, so that wrapping never counts a cell
    // twice.
    k = std::min(k, grid.ni == 0 ? 0u : (grid.ni - 1) / 2);
    // Near the poles the cosine would ask for huge boxes; on a 0.25 degree grid this cap takes
    // over at about 85 degrees.
    return std::min(k, kMaxRowHalfWidth);
}

std::uint32_t column_half_width(const wind::LatLonGrid& grid) {
    return static_cast<std::uint32_t>(half_width_for(kSpreadKm / (grid.dj * kSmoothingKmPerDegree)));
}

std::vector<float> smooth_pressure(const wind::LatLonGrid& grid, std::vector<float> values) {
    expect(values.size() == grid.points(), "a field of the grid");
    if (values.empty()) return values;
    const std::size_t ni = grid.ni;
    const bool wrap = grid_is_global(grid);
    std::vector<float> other(values.size());
    for (std::uint32_t r = 0; r < grid.nj; ++r) {
        const std::uint32_t k = row_half_width(grid, r);
        float* a = values.data() + r * ni;
        float* b = other.data() + r * ni;
        for (int pass = 0; pass < kPasses; ++pass) {
            box_pass(a, b, ni, 1, k, wrap);
            std::swap(a, b);
        }
        // An odd number of passes leaves the row in `other`.
        if (a != values.data() + r * ni) std::copy_n(a, ni, values.data() + r * ni);
    }
    // Along the columns, a running sum per column, row by row.
    const std::uint32_t k = column_half_width(grid);
    const auto nj = static_cast<std::int64_t>(grid.nj);
    const auto kk = static_cast<std::int64_t>(k);
    const double width = static_cast<double>(2 * kk + 1);
    std::vector<double> sums(ni);
    auto row_of = [&](std::int64_t r) { return static_cast<std::size_t>(std::clamp<std::int64_t>(r, 0, nj - 1)); };
    for (int pass = 0; pass < kPasses; ++pass) {
        const std::vector<float>& in = values;
        std::ranges::fill(sums, 0.0);
        for (std::int64_t r = -kk; r <= kk; ++r) {
            const float* row = in.data() + row_of(r) * ni;
            for (std::size_t c = 0; c < ni; ++c) sums[c] += static_cast<double>(row[c]);
        }
        for (std::int64_t r = 0; r < nj; ++r) {
            float* out = other.data() + static_cast<std::size_t>(r) * ni;
            // The sums move on to row r + 1 after row r is written. With kk = 1 they start as rows
            // 0, 0, 1; row 2 enters, a repeated row 0 leaves, and rows 0, 1, 2 remain.
            const float* entering = in.data() + row_of(r + kk + 1) * ni;
            const float* leaving = in.data() + row_of(r - kk) * ni;
            for (std::size_t c = 0; c < ni; ++c) {
                out[c] = static_cast<float>(sums[c] / width);
                sums[c] += static_cast<double>(entering[c]);
                sums[c] -= static_cast<double>(leaving[c]);
            }
        }
        values.swap(other);
    }
    return values;
}

}  // namespace mrv::fields
