#pragma once
// The order in force at a search's start.
#include <cstdint>

namespace mrv::route {

// A start order counts its kinds the other way from a node's.
inline constexpr std::uint64_t kStartOrderHeading = 0;
inline constexpr std::uint64_t kStartOrderTwa = 1;
inline constexpr std::uint64_t kStartOrderNone = 2;

struct StartOrder {
    std::uint64_t kind = kStartOrderNone;
    double value = 0;  // degrees
    std::uint8_t night_orders = 0;  // orders already given in the night window holding the start
};

}  // namespace mrv::route
