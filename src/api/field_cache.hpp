#pragma once
// The decoded display fields and pressure-centre results of the map, each kept up to its limit.
#include <cstddef>

namespace mrv::api {

inline constexpr std::size_t kFieldCacheFields = 32;
inline constexpr std::size_t kFieldCacheCentres = 256;

struct FieldCache {
    std::size_t field_limit = kFieldCacheFields;
    std::size_t centre_limit = kFieldCacheCentres;
};

}  // namespace mrv::api
