/*
 * Puts AVX2, when the processor reports it, behind the four-lane baseline, so the list is never
 * empty and back() is the widest.
 */
#include "wind/encode_paths.hpp"

namespace mrv::wind {

std::vector<EncodePath> encode_paths() {
    std::vector<EncodePath> paths{EncodePath::sse2};
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) paths.push_back(EncodePath::avx2);
#endif
    return paths;
}

EncodePath widest_encode_path() {
    static const EncodePath path = encode_paths().back();
    return path;
}

}  // namespace mrv::wind
