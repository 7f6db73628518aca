#pragma once
// The IEEE 754 total order of doubles as a signed integer key: negative values' magnitude bits
// flipped, so that -0 sorts before +0 and every NaN has a place. Ties broken by this key do not
// depend on how a comparison treats NaN.
#include <bit>
#include <cstdint>

namespace mrv {

inline std::int64_t total_order_key(double v) {
    const auto bits = std::bit_cast<std::int64_t>(v);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

}  // namespace mrv
