#pragma once
// The layout of a land index file (magic "MRVLAND1"): shared by the reader and the writer of
// test and benchmark indexes.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mrv::land::land_format {

inline constexpr std::string_view kMagic = "MRVLAND1";
// Magic, then nine std::uint64_t lengths and counts: S, C, G, N, A, B, E, K.
inline constexpr std::size_t kHeaderBytes = 72;
// The largest index read: many times Natural Earth's 1:10m land at this grid, and refused
// before it is read into memory.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 30;

// A global grid of 0.1° cells, row 0 at 90° N, column 0 at 180° W.
inline constexpr int kColumns = 3600;
inline constexpr int kRows = 1800;
inline constexpr std::size_t kCells = std::size_t{kColumns} * kRows;
inline constexpr double kCellsPerDegree = 10.0;

// Each cell holds 8 × 8 sub-cells of 1/80°; a sub-cell's bit is (sc mod 8) + 8 × (sr mod 8).
inline constexpr int kSubPerCell = 8;
inline constexpr int kSubColumns = kColumns * kSubPerCell;
inline constexpr int kSubRows = kRows * kSubPerCell;
inline constexpr double kSubPerDegree = 80.0;

// Grid bytes.
inline constexpr std::uint8_t kWater = 0;
inline constexpr std::uint8_t kLand = 1;
inline constexpr std::uint8_t kCoast = 2;

// A coast cell: full, edged and centre masks (std::uint64_t), then first (u32).
inline constexpr std::size_t kCoastCellBytes = 28;
inline constexpr std::size_t kEdgeBytes = 16;  // four float: lon, lat of one end, then the other

}  // namespace mrv::land::land_format
