// fuzz-links: mrv_grib mrv_base
// libFuzzer target: any bytes through the GRIB2 section reader and both decoders. Any input
// must end as a field or an error: no crash, no read past the bytes, no hang.
#include <cstddef>
#include <cstdint>

#include "grib/decode.hpp"
#include "grib/sections.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const mrv::grib::Bytes bytes(data, size);
    (void)mrv::grib::read_sections(bytes);
    // ecCodes first, then g2c: every attempt on the same bytes.
    (void)mrv::grib::decode_with(bytes, false);
    (void)mrv::grib::decode_with(bytes, true);
    return 0;
}
