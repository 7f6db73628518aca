#pragma once
// The dense tables of one (options, cap) pair as the step reads them, and where a twa and tws
// fall in them (1801 twa rows by 0.1 degree from 0, 701 tws columns by 0.1 kt from 0): the
// bracket, one sail's bilinear speed there and the tables' best sail. Inline: the search asks
// them for every candidate.
#include <array>
#include <cmath>
#include <cstdint>

#include "boat/sail.hpp"
#include "boat/sail_tables.hpp"
#include "boat/speed_table.hpp"
#include "boat/speed_table_grid.hpp"

namespace mrv::search {

// The dense tables of one (options, cap) pair, with plain views of their cells for the step:
// the step reads them by the hundred million and must not go through the shared pointers.
struct TableSpeeds {
    boat::SpeedTablePtr speed;
    boat::SailTablesPtr sails;
    const std::uint8_t* best_sail = nullptr;  // the SpeedTable's sail per cell
    std::array<const float*, boat::kSailCount> sail{};  // per sail id - 1; null: not allowed
};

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

}  // namespace mrv::search
