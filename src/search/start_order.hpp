#pragma once
// The order in force at a search's start.
#include <cstdint>

#include "search/search_node.hpp"

namespace mrv::search {

struct StartOrder {
    OrderKind kind = OrderKind::none;
    double value = 0;  // degrees
    std::uint8_t night_orders = 0;  // orders already given in the night window holding the start
};

}  // namespace mrv::search
