#pragma once
// One front of a search, as kept for the path and the answer. Isochrone 0 holds the start
// alone; a node's parent indexes the previous isochrone's nodes.
#include <vector>

#include "search/search_node.hpp"

namespace mrv::search {

struct Isochrone {
    std::vector<PathNode> nodes;
    double time = 0;  // seconds since 1970
};

}  // namespace mrv::search
