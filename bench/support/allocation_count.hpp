#pragma once
// The calls of operator new this program has made. The count comes from the replacement of
// operator new in bench/support/allocation_count.cpp, which the program links (see
// bench/CMakeLists.txt): a program may replace it only once.
#include <cstdint>

namespace mrv::bench {

std::uint64_t allocations();

}  // namespace mrv::bench
