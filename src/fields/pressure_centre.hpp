#pragma once
// The highs and lows of a run's pressure at one lead, as found and kept for later requests.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fetch/cycle.hpp"

namespace mrv::fields {

struct PressureCentre {
    char kind = 'L';  // 'L' a low, 'H' a high
    double lat = 0;
    double lon = 0;  // [-180, 180)
    double hpa = 0;  // the extreme within 100 km, to 0.1
    double persistence = 0;  // hPa, to 0.1

    friend bool operator==(const PressureCentre&, const PressureCentre&) = default;
};

using SharedCentres = std::shared_ptr<const std::vector<PressureCentre>>;

struct CentresKey {
    std::string model;
    fetch::Cycle cycle;
    std::uint32_t lead = 0;  // hours

    friend bool operator==(const CentresKey&, const CentresKey&) = default;
};

// Least recently used first.
using CachedCentres = std::vector<std::pair<CentresKey, SharedCentres>>;

}  // namespace mrv::fields
