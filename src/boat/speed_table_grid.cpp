#include "boat/speed_table_grid.hpp"

#include <cmath>

#include "base/fatal.hpp"

namespace mrv::boat {
namespace {

// The speed model's bracket on the six foil break points: below the first, segment 1 at
// weight 0; at or beyond the last, segment 5 at weight 1.
AxisBracket foil_bracket(const std::array<float, 6>& points, float value) {
    if (value < points[0]) return {1, 0.0f};
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (value < points[i]) return {i, (value - points[i - 1]) / (points[i] - points[i - 1])};
    }
    return {points.size() - 1, 1.0f};
}

bool foil_plateau(std::size_t point) { return point == 2 || point == 3; }

}  // namespace

TableGrid::TableGrid(const Boat& boat, Options options)
    : boat_(boat),
      foils_((options & kOptionFoil) != 0 && boat.foil_gain != 1.0f),
      hull_((options & kOptionHull) != 0 ? boat.hull_polish_gain : 1.0f) {
    for (std::size_t c = 0; c < kTableColumns; ++c) {
        const float tws = table_column_tws(c);
        const AxisBracket b = bracket_axis(boat.tws, tws);
        weight_[c] = b.weight;
        rest_[c] = 1.0f - b.weight;
        if (runs_.empty() || runs_.back().index != b.index) runs_.push_back({b.index, c, c});
        runs_.back().end = c + 1;
        const AxisBracket f = foil_bracket(boat.foil_tws_points, tws);
        foil_segment_[c] = static_cast<std::uint8_t>(f.index);
        foil_weight_[c] = f.weight;
    }
    // Brackets rise with the wind, so each index is one run; checked polars have them in range.
    for (const Run& run : runs_)
        expect(run.index >= 1 && run.index < boat.tws.size(), "a table column off the tws axis");
}

void TableGrid::table_speeds(Sail sail, const AxisBracket& row, std::vector<float>& scratch, TableRow& out) const {
    const std::size_t n = boat_.tws.size();
    const std::size_t k = row.index;
    const std::vector<float>& table = boat_.sails[sail_index(sail)];
    expect(k >= 1 && k < boat_.twa.size() && table.size() == boat_.twa.size() * n, "a table row off the twa axis");
    const float w = row.weight;
    const float rest_w = 1.0f - w;
    // table_speed's four terms are (w × S(k, l)) × v, ((1 − w) × S(k−1, l)) × v,
    // (S(k, l−1) × w) × (1 − v) and (S(k−1, l−1) × (1 − w)) × (1 − v): each product in
    // parentheses depends on the row and one axis column only, so it is made once per row.
    // A product of two floats is the same whichever comes first.
    scratch.resize(2 * n);
    float* upper = scratch.data();  // w × S(k, l)
    float* lower = scratch.data() + n;  // (1 − w) × S(k−1, l)
    const float* s_k = table.data() + k * n;
    const float* s_k1 = table.data() + (k - 1) * n;
    for (std::size_t l = 0; l < n; ++l) {
        upper[l] = w * s_k[l];
        lower[l] = rest_w * s_k1[l];
    }
    for (const Run& run : runs_) {
        const float u1 = upper[run.index];
        const float l1 = lower[run.index];
        const float u0 = upper[run.index - 1];
        const float l0 = lower[run.index - 1];
        for (std::size_t c = run.begin; c < run.end; ++c) {
            const float v = weight_[c];
            const float rest_v = rest_[c];
            out[c] = u1 * v + (l1 * v + (u0 * rest_v + l0 * rest_v));
        }
    }
}

void TableGrid::speed_factors(float twa, TableRow& out) const {
    const float ratio = boat_.speed_ratio;
    if (!foils_) {
        const float factor = hull_ * 1.0f * ratio;
        out.fill(factor);
        return;
    }
    const AxisBracket a = foil_bracket(boat_.foil_twa_points, fold_twa(twa));
    const std::size_t i = a.index;
    const float x = a.weight;
    const float g = boat_.foil_gain;
    // The corners of the 6 × 6 grid: the gain where both points are on the plateau, else 1.
    const auto corner = [&](std::size_t twa_point, std::size_t tws_point) {
        return foil_plateau(twa_point) && foil_plateau(tws_point) ? g : 1.0f;
    };
    for (std::size_t c = 0; c < kTableColumns; ++c) {
        const std::size_t j = foil_segment_[c];
        const float u = foil_weight_[c];
        const float A = corner(i - 1, j - 1);
        const float B = corner(i, j - 1);
        const float C = corner(i - 1, j);
        const float D = corner(i, j);
        const float foil = A * (1.0f - x) * (1.0f - u) + (1.0f - u) * (x * B) + (1.0f - x) * C * u + D * x * u;
        out[c] = hull_ * foil * ratio;
    }
}

}  // namespace mrv::boat
