#pragma once
// Decompressing a downloaded bzip2 file, with a bound on what it may grow to.
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace mrv::fetch {

// Far above any real decompressed field: a small hostile file must not fill the memory.
inline constexpr std::uint64_t kMaxBzip2Output = 512ull << 20;

// The whole decompressed stream (concatenated streams too), or the decoder's error.
Result<std::vector<std::uint8_t>> bunzip2(std::span<const std::uint8_t> compressed,
                                          std::uint64_t max_output = kMaxBzip2Output);

}  // namespace mrv::fetch
