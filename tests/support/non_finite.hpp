#pragma once
// The non-finite numbers the tests feed to the checks, defined once for every file of a suite.
#include <limits>

namespace mrv::test_support {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr float kInfF = std::numeric_limits<float>::infinity();
inline constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();

}  // namespace mrv::test_support
