#pragma once
// The one regular latitude-longitude grid of a run: row 0 north, columns west to east.
#include <cstdint>

namespace mrv::grib {
struct GribField;
}  // namespace mrv::grib

namespace mrv::wind {

struct LatLonGrid {
    std::uint32_t ni = 0;  // columns
    std::uint32_t nj = 0;  // rows
    double la1 = 0;  // latitude of row 0, the northernmost
    double lo1 = 0;  // longitude of column 0, in [-180, 180)
    double dj = 0;  // row r lies at la1 - r * dj
    double di = 0;  // column c lies at lo1 + c * di

    // The grid of a decoded field (defined beside the run builder, which alone reads fields).
    static LatLonGrid of(const grib::GribField& f);

    std::uint64_t points() const { return std::uint64_t(ni) * nj; }

    friend bool operator==(const LatLonGrid&, const LatLonGrid&) = default;
};

}  // namespace mrv::wind
