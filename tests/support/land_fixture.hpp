#pragma once
// Land index fixtures: a temporary folder, and a small hand-drawn world written by the land
// writer, with each feature placed where the land tests look for it.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "land/land_index.hpp"
#include "land_writer.hpp"

namespace mrv::land::land_test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mrv-land-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The world of the land tests (longitude, latitude in degrees):
// - island: land over [10.0, 10.5] × [10.0, 10.5];
// - a triangle (20.0, 20.0), (20.5, 20.0), (20.0, 20.37) whose long side cuts coast cells
//   diagonally;
// - two blocks [30.0, 30.2] and [30.2125, 30.5] × [30.0, 30.5], parted by a channel one sub-cell
//   (1/80°) wide;
// - two blocks [40.0, 40.3] and [40.35, 40.6] × [40.0, 40.3], their channel closed by the
//   closure "Strait" over [40.28, 40.37] × [40.105, 40.195];
// - the closure "Lagoon" over [49.96, 50.34] × [49.96, 50.34] in open water;
// - across the date line: land over [179.7, 180.3] × [20.0, 20.3], and land over
//   [-180.0, -179.7] × [10.0, 10.3] (only east of the line);
// - a block [0.0, 1.0] × [24.5, 25.5] on the far side of the globe from the date line;
// - polar caps: south of -89.5 and north of 89.8, closed along the poles and at ±180°.
inline land_writer::LandShapes test_world() {
    land_writer::LandShapes w;
    w.source = "test world";
    w.add_box(10.0, 10.0, 10.5, 10.5);
    const geometry::LonLat triangle[] = {{20.0, 20.0}, {20.5, 20.0}, {20.0, 20.37}};
    w.add_ring(triangle);
    w.add_box(30.0, 30.0, 30.2, 30.5);
    w.add_box(30.2125, 30.0, 30.5, 30.5);
    w.add_box(40.0, 40.0, 40.3, 40.3);
    w.add_box(40.35, 40.0, 40.6, 40.3);
    w.closures.push_back(
        {"Strait", {{40.28, 40.105}, {40.37, 40.105}, {40.37, 40.195}, {40.28, 40.195}}, "drawn by hand"});
    w.closures.push_back({"Lagoon", {{49.96, 49.96}, {50.34, 49.96}, {50.34, 50.34}, {49.96, 50.34}}, std::nullopt});
    const geometry::LonLat across[] = {{179.7, 20.0}, {-179.7, 20.0}, {-179.7, 20.3}, {179.7, 20.3}};
    w.add_ring(across);
    w.add_box(-180.0, 10.0, -179.7, 10.3);
    w.add_box(0.0, 24.5, 1.0, 25.5);
    for (double edge_lat : {-89.5, 89.8}) {
        double pole = edge_lat < 0 ? -90.0 : 90.0;
        w.add_ring_edges({{-180.0, edge_lat, 180.0, edge_lat, true},
                          {180.0, edge_lat, 180.0, pole, false},
                          {180.0, pole, -180.0, pole, false},
                          {-180.0, pole, -180.0, edge_lat, false}});
    }
    return w;
}

// The test world, loaded once per test program.
inline const LandIndex& test_world_index() {
    static const LandIndex index = [] {
        TempDir dir;
        std::string path = dir.file("world.bin");
        auto written = land_writer::write_index(test_world(), path);
        if (!written) throw std::runtime_error(written.error().chain());
        auto read = LandIndex::read(path);
        if (!read) throw std::runtime_error(read.error().chain());
        return std::move(*read);
    }();
    return index;
}

// The sections of a land index file, from its header.
struct Layout {
    std::uint64_t source, closures, grid, coast, ranges, refs, edges, coastline;

    static std::uint64_t u64(std::string_view bytes, std::size_t at) {
        std::uint64_t v = 0;
        for (std::size_t i = 8; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    }
    explicit Layout(std::string_view b)
        : source(u64(b, 8)),
          closures(u64(b, 16)),
          grid(u64(b, 24)),
          coast(u64(b, 32)),
          ranges(u64(b, 40)),
          refs(u64(b, 48)),
          edges(u64(b, 56)),
          coastline(u64(b, 64)) {}

    [[nodiscard]] std::size_t closures_at() const { return 72 + source; }
    [[nodiscard]] std::size_t grid_at() const { return closures_at() + closures; }
    [[nodiscard]] std::size_t coast_at() const { return grid_at() + grid; }
    [[nodiscard]] std::size_t ranges_at() const { return coast_at() + 28 * coast; }
    [[nodiscard]] std::size_t refs_at() const { return ranges_at() + 4 * ranges; }
    [[nodiscard]] std::size_t edges_at() const { return refs_at() + 4 * refs; }
};

inline void put_u32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void put_u64(std::string& bytes, std::size_t at, std::uint64_t v) {
    for (std::size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline std::uint32_t get_u32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

}  // namespace mrv::land::land_test
