#pragma once
// One named layer of a grid answer: its values over the window.
#include <string>
#include <vector>

namespace mrv::api {

struct GridLayer {
    std::string name;
    std::vector<float> values;  // rows x cols of the window, north first, west to east
};

}  // namespace mrv::api
