#pragma once
// The fixed grid of the dense speed tables (rows of true wind angle 0 to 180 by 0.1 degree,
// columns of true wind speed 0 to 70 by 0.1 knot, cells row-major) and the speed model's
// arithmetic laid out along one row at a time, so that a table of 1 262 501 cells costs a few
// milliseconds per sail. Every value is the speed model's to the bit: the same brackets, the
// same f32 operations, grouped the same way.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "boat/boat.hpp"
#include "boat/options.hpp"
#include "boat/sail.hpp"
#include "boat/speed_model.hpp"

namespace mrv::boat {

inline constexpr std::size_t kTableRows = 1801;
inline constexpr std::size_t kTableColumns = 701;
inline constexpr std::size_t kTableCells = kTableRows * kTableColumns;  // 1 262 501

// Only light, heavy, reach, foil and hull change a table.
inline constexpr Options kTableOptionMask = 0x1f;

inline constexpr std::size_t table_cell_index(std::size_t row, std::size_t column) {
    return row * kTableColumns + column;
}

// The row's angle and the column's speed: the f32 product of the index and 0.1.
inline float table_row_twa(std::size_t row) { return static_cast<float>(row) * 0.1f; }
inline float table_column_tws(std::size_t column) { return static_cast<float>(column) * 0.1f; }

using TableRow = std::array<float, kTableColumns>;

// What one table needs of its columns, found once: each column's bracket on the boat's tws
// axis and on the foils' tws break points, and the runs of columns between two axis values.
class TableGrid {
public:
    TableGrid(const Boat& boat, Options options);

    // One sail's interpolated table speed at every column of a row (table_speed, column by
    // column). `scratch` is reused from row to row.
    void table_speeds(Sail sail, const AxisBracket& row, std::vector<float>& scratch, TableRow& out) const;

    // What multiplies the table speeds of a row: hull polish, the foils at each column,
    // the polar's ratio (speed_factor of foil_factor, column by column).
    void speed_factors(float twa, TableRow& out) const;

    [[nodiscard]] const Boat& boat() const { return boat_; }

private:
    struct Run {
        std::size_t index;  // the tws bracket's index
        std::size_t begin, end;
    };

    const Boat& boat_;
    bool foils_;  // the foil option, with a gain other than 1
    float hull_;
    std::array<float, kTableColumns> weight_{};  // the tws bracket's weight
    std::array<float, kTableColumns> rest_{};  // 1 - weight
    std::array<std::uint8_t, kTableColumns> foil_segment_{};
    std::array<float, kTableColumns> foil_weight_{};
    std::vector<Run> runs_;
};

// A speed lowered to the boat's top speed when the cap is asked and the boat has one.
inline float capped_speed(const Boat& boat, float speed, bool clamp) {
    return clamp && boat.max_speed && speed > *boat.max_speed ? *boat.max_speed : speed;
}

}  // namespace mrv::boat
