#pragma once
// The speed a step sails at: where a twa and tws fall in the dense tables (1801 twa rows by
// 0.1 degree from 0, 701 tws columns by 0.1 kt from 0), one sail's bilinear speed there, and
// the best sail with its speed, from the tables or from the polar. Nothing here allocates,
// locks or calls through a pointer to a function: the search asks it for every candidate.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "boat/sail.hpp"
#include "boat/speed_table_grid.hpp"
#include "search/boat_setup.hpp"

namespace mrv::search {

// Rows i0, i1 and columns j0, j1 around a point, the weights towards i1 and j1, and the cell
// nearest the point. Every index lies inside the tables, whatever the input.
struct TableBracket {
    std::uint32_t i0 = 0;
    std::uint32_t i1 = 0;
    std::uint32_t j0 = 0;
    std::uint32_t j1 = 0;
    float wa = 0;
    float ww = 0;
    std::uint32_t nearest = 0;  // row * 701 + column
};

inline constexpr std::uint32_t kLastRow = boat::kTableRows - 1;  // 1800
inline constexpr std::uint32_t kLastColumn = boat::kTableColumns - 1;  // 700

// In float, in this order: the twa folded into 0..180, both values divided by 0.1 and clamped
// into the tables. A value that is not a number reads as row or column 0.
inline TableBracket table_bracket(double twa, double tws) {
    float a = std::fabs(static_cast<float>(twa));
    if (!(a <= 180.0f)) {
        a = std::fmod(a, 360.0f);
        if (a > 180.0f) a = 360.0f - a;
    }
    float ia = a / 0.1f;
    // Written so that NaN lands on 0: only a number can pass a comparison.
    ia = ia > 0.0f ? (ia < float(kLastRow) ? ia : float(kLastRow)) : 0.0f;
    const float w = static_cast<float>(tws);
    float iw = (w > 0.0f ? w : 0.0f) / 0.1f;
    iw = iw < float(kLastColumn) ? iw : float(kLastColumn);

    // Both are numbers in [0, 1800] here: the conversion truncates, which is the floor, and
    // the difference from it is exact, so rounding halves up is the library's round.
    TableBracket b;
    b.i0 = static_cast<std::uint32_t>(ia);
    b.j0 = static_cast<std::uint32_t>(iw);
    const float fa = static_cast<float>(b.i0);
    const float fw = static_cast<float>(b.j0);
    b.i1 = b.i0 < kLastRow ? b.i0 + 1 : kLastRow;
    b.j1 = b.j0 < kLastColumn ? b.j0 + 1 : kLastColumn;
    b.wa = ia - fa;
    b.ww = iw - fw;
    const std::uint32_t ra = b.i0 + (b.wa >= 0.5f ? 1u : 0u);
    const std::uint32_t rw = b.j0 + (b.ww >= 0.5f ? 1u : 0u);
    b.nearest =
        (ra < kLastRow ? ra : kLastRow) * std::uint32_t(boat::kTableColumns) + (rw < kLastColumn ? rw : kLastColumn);
    return b;
}

// One table of 1801 x 701 speeds at a bracket, blended in the one fixed order (float).
inline float bilinear(const float* p, const TableBracket& b) {
    constexpr std::uint32_t n = boat::kTableColumns;
    const float p00 = p[b.i0 * n + b.j0];
    const float p01 = p[b.i0 * n + b.j1];
    const float p10 = p[b.i1 * n + b.j0];
    const float p11 = p[b.i1 * n + b.j1];
    const float wa = b.wa;
    const float ww = b.ww;
    return p11 * wa * ww + (p01 * (1.0f - wa) * ww + (p10 * wa * (1.0f - ww) + p00 * (1.0f - wa) * (1.0f - ww)));
}

// A sail's speed in its dense table; 0 for a sail without a table (one the options do not
// allow) and for an id outside 1..7.
inline float sail_table_speed(const TableSpeeds& tables, std::uint8_t sail, const TableBracket& b) {
    if (sail < 1 || sail > boat::kSailCount) return 0.0f;
    const float* p = tables.sail[sail - 1];
    return p == nullptr ? 0.0f : bilinear(p, b);
}

// The SpeedTable's sail at a cell; a stored value outside 1..7 reads as Jib.
inline std::uint8_t table_sail_at(const TableSpeeds& tables, std::uint32_t cell) {
    const std::uint8_t s = tables.best_sail[cell];
    return s >= 1 && s <= boat::kSailCount ? s : boat::sail_id(boat::Sail::Jib);
}

struct TableSpeedAt {
    double best = 0;  // the best sail's speed
    double speed = 0;  // the given sail's speed
    std::uint8_t best_sail = 1;
};

// The best sail and its speed, and the given sail's speed, at a twa and tws. Tables: the
// SpeedTable's sail at the nearest cell, speeds blended at the bracket. Polar: the allowed
// sail with the greatest uncapped speed (a later sail only when strictly faster; none above 0
// gives Jib at 0), speeds reported capped.
TableSpeedAt table_speed_at(const BoatSetup& setup, double twa, double tws, std::uint8_t sail);

// The same with the bracket of (twa, tws) already found; the polar path does not read it.
TableSpeedAt table_speed_at(const BoatSetup& setup, const TableBracket& bracket, double twa, double tws,
                            std::uint8_t sail);

}  // namespace mrv::search
