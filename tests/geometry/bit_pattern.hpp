#pragma once
// A double's bit pattern: the checks "to the bit" compare these, so that the sign of zero counts.
#include <bit>
#include <cstdint>

namespace mrv::geometry::fixture {

inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

}  // namespace mrv::geometry::fixture
