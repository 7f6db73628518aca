// fuzz-links: mrv_base
// fuzz-sources: src/land/land_index.cpp src/land/land_index_read.cpp src/land/closures.cpp src/geometry/polygon.cpp
// libFuzzer target: the land index reader on any file (see land_fuzz_input.hpp for the input
// form). A file must read as an index or fail with an error: no crash, no read past its bytes.
// An index that reads is then queried around the cells the input lists, so that every offset
// the reader accepted is also followed.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "land/land_index.hpp"
#include "land_fuzz_input.hpp"

namespace {

namespace lf = mrv::land::land_format;

// One file per process: forked workers each write their own.
const std::string& scratch_path() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("mrv-land-fuzz-" + std::to_string(getpid()) + ".bin")).string();
    return path;
}

// The centre of a cell, nudged by a fraction of a cell taken from the input.
void cell_position(std::uint32_t cell, double fraction, double& lat, double& lon) {
    const auto row = static_cast<double>(cell / lf::kColumns);
    const auto col = static_cast<double>(cell % lf::kColumns);
    lat = 90.0 - (row + fraction) / lf::kCellsPerDegree;
    lon = -180.0 + (col + fraction) / lf::kCellsPerDegree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string file = mrv::land_fuzz::decode(input);
    {
        std::ofstream out(scratch_path(), std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    auto index = mrv::land::LandIndex::read(scratch_path());
    if (!index) return 0;

    // Query at and between the listed cells, with fractions from the bytes that follow them.
    const std::uint32_t n = size >= 4 ? std::min(mrv::land_fuzz::u32_at(input, 0), 64u) : 0;
    double prev_lat = 0, prev_lon = 0;
    for (std::uint32_t k = 0; k < n && 4 + 5 * (k + 1) <= size; ++k) {
        const std::uint32_t cell = mrv::land_fuzz::u32_at(input, 4 + 5 * k) % lf::kCells;
        const double fraction = static_cast<double>(data[4 + 5 * k + 4]) / 256.0;
        double lat = 0, lon = 0;
        cell_position(cell, fraction, lat, lon);
        (void)index->land_at(lat, lon);
        (void)index->crosses(prev_lat, prev_lon, lat, lon);
        (void)index->box_has_land(lat - 0.05, lat + 0.05, lon - 0.05, lon + 0.05);
        prev_lat = lat;
        prev_lon = lon;
    }
    return 0;
}
