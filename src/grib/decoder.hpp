#pragma once
// The outside GRIB2 data decoders: given one message, the values of its first field in the
// message's own scanning order, missing points as not-a-number.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "grib/sections.hpp"

namespace mrv::grib {

class ReusedBuffers;

// No grid that a model publishes comes near this; a header that claims more is refused before
// anything is allocated for it.
inline constexpr std::uint64_t kMaxGridPoints = std::uint64_t(1) << 26;

struct ValueDecoder {
    std::string_view label;
    // `message` holds exactly `sections.total_length` bytes; `buffers`, when given, lends its
    // working lists.
    Result<std::vector<float>> (*values)(Bytes message, const GribSections& sections, ReusedBuffers* buffers);
};

// ecCodes: values as f64, narrowed to f32.
Result<std::vector<float>> eccodes_values(Bytes message, const GribSections& sections, ReusedBuffers* buffers);
// NCEP g2c: f32 values (no CCSDS in Debian's build).
Result<std::vector<float>> g2c_values(Bytes message, const GribSections& sections, ReusedBuffers* buffers);

// Creates ecCodes' default context and installs this reader's handlers, once. Call it before
// decoding threads start: ecCodes decodes distinct messages in their own handles from several
// threads (Debian builds it with OpenMP locks), but its default context is made on first use.
void prepare_eccodes();

inline constexpr ValueDecoder kEccodes{"ecCodes", &eccodes_values};
inline constexpr ValueDecoder kG2c{"g2c", &g2c_values};

}  // namespace mrv::grib
