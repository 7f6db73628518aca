#include "api/routes/routing_map.hpp"

#include <random>

namespace mrv::api {

SeededHash::SeededHash() {
    std::random_device source;
    seed_ = (std::uint64_t{source()} << 32) ^ source();
}

std::size_t SeededHash::operator()(std::string_view text) const {
    // FNV-1a from a seeded start, each byte also stirred by the seed's high half.
    std::uint64_t h = 0xcbf29ce484222325ULL ^ seed_;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
        h ^= h >> 29;
    }
    return static_cast<std::size_t>(h ^ (h >> 32));
}

RoutingMap empty_routing_map() { return RoutingMap(0, SeededHash()); }

}  // namespace mrv::api
