#pragma once
// The instruction sets a lead's encoding runs on: each path gives the same scales and 16-bit
// values to the bit, and the encoding takes the widest one the processor runs.
#include <vector>

namespace mrv::wind {

enum class EncodePath {
    sse2,  // four lanes, the baseline of x86-64 (and plain vectors elsewhere)
    avx2,  // eight lanes
};

// The paths this processor runs, the widest last.
std::vector<EncodePath> encode_paths();

// The last of them, asked once: the processor does not change under a running program.
EncodePath widest_encode_path();

}  // namespace mrv::wind
