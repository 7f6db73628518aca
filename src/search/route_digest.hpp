#pragma once
// The bytes that say a search gave the same answer to the bit: every point of the route and
// every node of every isochrone, field by field in a fixed order (no padding), fed to a hash
// such as SHA-256. A change that must not change the route is checked against its digest.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "search/search_result.hpp"

namespace mrv::search {

namespace digest_detail {

// Fields packed one after the other in the machine's byte order.
template <std::size_t N>
class Packed {
public:
    template <class... Fields>
    explicit Packed(const Fields&... fields) {
        (put(fields), ...);
    }
    std::span<const std::uint8_t> bytes() const { return {bytes_.data(), used_}; }

private:
    template <class T>
    void put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(bytes_.data() + used_, &value, sizeof(T));
        used_ += sizeof(T);
    }
    std::array<std::uint8_t, N> bytes_{};
    std::size_t used_ = 0;
};

}  // namespace digest_detail

// Feeds `hash.update(std::span<const std::uint8_t>)` with the route's points, then each
// isochrone's time, node count and nodes.
template <class Hash>
void feed_route(const SearchResult& r, Hash& hash) {
    static_assert(std::endian::native == std::endian::little, "digests are defined in little-endian order");
    using digest_detail::Packed;
    hash.update(Packed<8>(std::uint64_t(r.points.size())).bytes());
    for (const RoutePoint& p : r.points) {
        hash.update(Packed<128>(p.time, p.lat, p.lon, p.heading, p.twa, p.speed, p.twd, p.tws, p.penalty_added,
                                p.penalty_left, p.stamina, p.maneuvers, p.sail, p.order_kind, p.tack)
                        .bytes());
    }
    hash.update(Packed<8>(std::uint64_t(r.isochrones.size())).bytes());
    for (const Isochrone& iso : r.isochrones) {
        hash.update(Packed<16>(iso.time, std::uint64_t(iso.nodes.size())).bytes());
        for (const PathNode& n : iso.nodes) {
            hash.update(Packed<128>(n.lat, n.lon, n.order_twa, n.parent, n.order_heading, n.orders, n.speed, n.twd,
                                    n.tws, n.penalty_added, n.penalty_left, n.stamina, n.bearing, n.distance,
                                    n.crossing, n.sector, n.night_orders, n.maneuvers, n.leg, n.sail, n.order_kind,
                                    n.tack)
                            .bytes());
        }
    }
}

}  // namespace mrv::search
