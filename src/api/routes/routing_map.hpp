#pragma once
// The routes under way by their live name. The map's hash carries a seed drawn at start, so that
// names sent to the API cannot be chosen to collide.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mrv::api {

struct LiveRoute;

class SeededHash {
public:
    using is_transparent = void;
    // A seed from the system's random source.
    SeededHash();
    explicit SeededHash(std::uint64_t seed) : seed_(seed) {}

    std::size_t operator()(std::string_view text) const;

private:
    std::uint64_t seed_;
};

struct SameText {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

using RoutingMap = std::unordered_map<std::string, std::shared_ptr<LiveRoute>, SeededHash, SameText>;

// An empty map with a fresh seed.
RoutingMap empty_routing_map();

}  // namespace mrv::api
