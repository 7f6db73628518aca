// fuzz-links: mrv_grib mrv_base
// libFuzzer target: any bytes through the GRIB2 section reader and both decoders. Any input
// must end as a field or an error: no crash, no read past the bytes, no hang. A field decoded
// from a packing whose values are reference + packed integer must hold values that its section
// 5 allows: between the reference and the reference plus the largest integer of its width.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "grib/decode.hpp"
#include "grib/sections.hpp"

namespace {

// Complex packing adds group references and, with spatial differencing, sums of differences:
// its values are bounded by more than section 5 alone.
bool is_direct_packing(std::uint16_t t) { return t == 0 || t == 40 || t == 41 || t == 42 || t == 40000 || t == 40010; }

void check_range(const mrv::grib::GribSections& s, const mrv::grib::GribField& f) {
    if (!is_direct_packing(s.data_template) && s.bits_per_value != 0) return;
    const double scale = std::pow(10.0, -double(s.decimal_scale));
    const double largest =
        s.bits_per_value == 0 ? 0 : std::ldexp(std::ldexp(1.0, s.bits_per_value) - 1, s.binary_scale);
    double lo = double(s.reference_value) * scale;
    double hi = (double(s.reference_value) + largest) * scale;
    if (!std::isfinite(lo) || !std::isfinite(hi)) return;
    if (lo > hi) std::swap(lo, hi);
    // Each value is rounded to float once.
    const double slack = 1e-6 * std::max(std::fabs(lo), std::fabs(hi)) + 1e-30;
    for (float v : f.values) {
        if (std::isnan(v)) continue;
        if (!(double(v) >= lo - slack && double(v) <= hi + slack)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const mrv::grib::Bytes bytes(data, size);
    const auto sections = mrv::grib::read_sections(bytes);
    // ecCodes first, then g2c: every attempt on the same bytes.
    for (bool fallback : {false, true}) {
        const auto field = mrv::grib::decode_with(bytes, fallback);
        if (field && sections) check_range(*sections, *field);
    }
    return 0;
}
