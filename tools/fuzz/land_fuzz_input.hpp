#pragma once
// The land index fuzz target's input form. A land index file holds a 6.48 MB grid of cell bytes,
// far beyond what a fuzzer mutates well, so the input lists only the cells that are not water,
// then carries the rest of the file as it is:
//   u32 n, then n times (u32 cell index, u8 cell byte), then the file without its grid.
// The grid goes back where the file's own header says it starts (72 + source + closures
// lengths, cut to the bytes there are); the header's grid length is left as the input gives it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "land/land_format.hpp"

namespace mrv::land_fuzz {

namespace lf = land::land_format;

// Most cells an input may list: enough for small islands, few enough to keep runs quick.
inline constexpr std::uint32_t kMostCells = 1u << 14;

inline std::uint64_t u64_at(std::string_view b, std::size_t at) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) v |= std::uint64_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
    return v;
}

inline void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::uint32_t u32_at(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
    return v;
}

// Where the grid starts by the file's header, cut to the file's length.
inline std::size_t grid_offset(std::string_view file) {
    if (file.size() < lf::kHeaderBytes) return file.size();
    const std::uint64_t source = u64_at(file, 8);
    const std::uint64_t closures = u64_at(file, 16);
    const std::uint64_t room = file.size() - lf::kHeaderBytes;
    if (source > room || closures > room - source) return file.size();
    return static_cast<std::size_t>(lf::kHeaderBytes + source + closures);
}

// A land index file (with its whole grid) in the input form.
inline std::string encode(std::string_view file) {
    const std::size_t at = grid_offset(file);
    const std::size_t grid = std::min(lf::kCells, file.size() - at);
    std::string cells;
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < grid && n < kMostCells; ++i) {
        const auto v = static_cast<unsigned char>(file[at + i]);
        if (v == lf::kWater) continue;
        put_u32(cells, static_cast<std::uint32_t>(i));
        cells.push_back(static_cast<char>(v));
        ++n;
    }
    std::string out;
    put_u32(out, n);
    out += cells;
    out.append(file.substr(0, at));
    out.append(file.substr(at + grid));
    return out;
}

// The file an input stands for.
inline std::string decode(std::string_view input) {
    if (input.size() < 4) return std::string(input);
    const std::uint32_t n = std::min(u32_at(input, 0), kMostCells);
    std::size_t at = 4;
    std::string grid(lf::kCells, static_cast<char>(lf::kWater));
    for (std::uint32_t k = 0; k < n && at + 5 <= input.size(); ++k, at += 5) {
        grid[u32_at(input, at) % lf::kCells] = input[at + 4];
    }
    const std::string_view rest = input.substr(std::min(at, input.size()));
    const std::size_t cut = grid_offset(rest);
    std::string file;
    file.reserve(rest.size() + grid.size());
    file.append(rest.substr(0, cut));
    file += grid;
    file.append(rest.substr(cut));
    return file;
}

}  // namespace mrv::land_fuzz
