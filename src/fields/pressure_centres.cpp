/*
 * Finds the highs and lows of a pressure field by how far each stands out from its surroundings.
 * centres_pass adds the smoothed field's cells from lowest to highest, growing regions that merge
 * where they meet; a region's persistence is the height at which it is absorbed less the height it
 * began at. find_centres runs this for lows and, with the sign turned, for highs. pressure_centres
 * answers from the cache or computes and stores the list. The lock is held for the lookup and the
 * insertion but not the search, so simultaneous requests may both compute the same centres.
 */
#include "fields/pressure_centres.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <thread>

#include "base/log.hpp"
#include "fields/pressure_smoothing.hpp"
#include "geometry/geodesy.hpp"

namespace mrv::fields {
namespace {

// Marks a cell not yet added to a region. Cell indices are 32-bit and must stay below this value.
constexpr std::uint32_t kNotAdded = std::numeric_limits<std::uint32_t>::max();
constexpr double kBandLatitude = 85.000000001;
constexpr double kCentreLatitude = 75.000000001;
constexpr float kLeastPersistence = 2.0f;
constexpr double kKmPerDegree = 111.2;
constexpr double kNearbyKm = 100.0;
// Float bits mapped so that unsigned order is the floats' order.
std::uint32_t ordered_bits(float h) {
    // Negative floats grow in bit value as they fall, so all their bits are flipped; the others
    // get the top bit set to sort above them. -1.0f becomes 0x407fffff and 1.0f becomes
    // 0xbf800000.
    const auto bits = std::bit_cast<std::uint32_t>(h);
    return (bits & 0x8000'0000u) != 0 ? ~bits : bits ^ 0x8000'0000u;
}

std::uint32_t find_root(std::vector<std::uint32_t>& parent, std::uint32_t i) {
    while (parent[i] != i) {
        // Pointing each visited cell at its grandparent shortens the chain for later searches
        // without moving the root.
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

double rounded_tenth(double value) { return std::round(value * 10) / 10; }

struct Found {
    std::uint32_t cell;
    float persistence;
};

// The lowest (sign +1) or highest (sign -1) pressure within 100 km of the cell, in pascals.
float extreme_nearby(const wind::LatLonGrid& g, std::span<const float> msl, std::uint32_t row, std::uint32_t col,
                     int sign, bool global) {
    float v = msl[std::size_t(row) * g.ni + col];
    const double rows = std::floor(kNearbyKm / (g.dj * kKmPerDegree));
    // The number of whole rows within reach: at dj = 0.25, 100 / 27.8 gives 3.
    const std::int64_t rw = std::isfinite(rows) && rows > 0 ? static_cast<std::int64_t>(std::min(rows, 1e6)) : 0;
    const auto s = static_cast<float>(sign);
    const auto ni = static_cast<std::int64_t>(g.ni);
    for (std::int64_t dr = -rw; dr <= rw; ++dr) {
        const std::int64_t r2 = std::int64_t(row) + dr;
        if (r2 < 0 || r2 >= std::int64_t(g.nj)) continue;
        const double along = static_cast<double>(dr) * g.dj * kKmPerDegree;
        const double k = std::sqrt(std::max(0.0, kNearbyKm * kNearbyKm - along * along));
        // The floor keeps the division below from meeting zero at a pole, where a degree of
        // longitude has no length.
        const double q = std::max(std::cos((g.la1 - static_cast<double>(r2) * g.dj) * geometry::kDegToRad), 1e-9);
        const double cols = std::min(std::floor(k / (q * g.di * kKmPerDegree)), 1'000'000.0);
        // Columns narrow towards the poles, so the reach widens: at di = 0.25 the centre row spans
        // 3 columns each way at the equator and 7 at 60 degrees. Half the row is the limit, enough
        // to go round a global grid.
        const std::int64_t hw = std::min(ni / 2, std::isfinite(cols) && cols > 0 ? static_cast<std::int64_t>(cols) : 0);
        for (std::int64_t dc = -hw; dc <= hw; ++dc) {
            std::int64_t c2 = std::int64_t(col) + dc;
            if (global) {
                // The remainder of a negative number is negative in C++, hence the added ni before
                // the second one.
                c2 = ((c2 % ni) + ni) % ni;
            } else if (c2 < 0 || c2 >= ni) {
                continue;
            }
            const float p = msl[std::size_t(r2) * g.ni + std::size_t(c2)];
            // The sign lets one comparison serve both lows and highs. A NaN neighbour compares
            // false and is passed over.
            if (s * p < s * v) v = p;
        }
    }
    return v;
}

double centre_longitude(const wind::LatLonGrid& g, std::uint32_t col) {
    double lon = std::fmod(col * g.di + g.lo1 + 180.0, 360.0);
    if (lon < 0) lon += 360.0;
    lon -= 180.0;
    // Adding 360 to a tiny negative remainder can round to 360 exactly, which would give 180 and
    // break the half-open range.
    if (lon >= 180.0) lon -= 360.0;
    return lon;
}

SharedCentres cache_lookup(const FieldContext& context, const CentresKey& key) {
    // Even a lookup needs the lock, because a hit moves its entry to the back of the list.
    auto held = context.fields_lock.lock();
    return take_recent(context.cache.centres, key);
}

void cache_insert(const FieldContext& context, CentresKey key, SharedCentres centres) {
    auto held = context.fields_lock.lock();
    put_recent(context.cache.centres, std::move(key), std::move(centres), context.cache.centre_limit);
}

}  // namespace

std::vector<PressureCentre> centres_pass(const wind::LatLonGrid& g, std::span<const float> smoothed,
                                         std::span<const float> msl, int sign) {
    std::vector<PressureCentre> out;
    const std::uint32_t ni = g.ni, nj = g.nj;
    std::optional<std::uint32_t> first, last;
    for (std::uint32_t r = 0; r < nj; ++r) {
        // Rows nearer the poles take no part in the search. Latitude falls steadily with the row,
        // so those kept form one unbroken band.
        if (std::abs(g.la1 - r * g.dj) <= kBandLatitude) {
            if (!first) first = r;
            last = r;
        }
    }
    if (!first) return out;

    const auto s = static_cast<float>(sign);
    std::vector<std::uint64_t> keys;
    keys.reserve(std::size_t(*last - *first + 1) * ni);
    for (std::size_t i = std::size_t(*first) * ni; i < std::size_t(*last + 1) * ni; ++i) {
        const float h = s * smoothed[i];
        if (!std::isfinite(h)) continue;
        // Height in the upper half and cell index in the lower: sorting the plain integers orders
        // by height, with ties going to the lower index, so the result is repeatable. Cells
        // without a finite value are left out and act as walls between regions.
        keys.push_back((std::uint64_t(ordered_bits(h)) << 32) | i);
    }
    if (keys.empty()) return out;
    std::ranges::sort(keys);
    const auto height_of = [&](std::uint64_t key) { return s * smoothed[key & 0xffff'ffffu]; };
    const float top = height_of(keys.back());
    const bool global = grid_is_global(g);

    // A region's root is the cell it was born at, and stays so while the region lives (cells and
    // younger regions join it, never the other way): its birth cell is the root itself and its
    // birth height the root's own height, so neither needs an array of its own.
    const std::size_t cells = std::size_t(ni) * nj;
    std::vector<std::uint32_t> parent(cells, kNotAdded);
    const auto birth_height = [&](std::uint32_t root) { return s * smoothed[root]; };
    std::vector<Found> found;

    for (std::uint64_t key : keys) {
        const auto i = static_cast<std::uint32_t>(key & 0xffff'ffffu);
        const float h = s * smoothed[i];
        const std::uint32_t r = i / ni, c = i % ni;
        std::array<std::uint32_t, 4> neighbours{};
        std::size_t count = 0;
        if (r > *first) neighbours[count++] = i - ni;
        if (r < *last) neighbours[count++] = i + ni;
        if (c > 0) {
            neighbours[count++] = i - 1;
        } else if (global) {
            neighbours[count++] = i + ni - 1;
        }
        if (c + 1 < ni) {
            neighbours[count++] = i + 1;
        } else if (global) {
            neighbours[count++] = i - ni + 1;
        }
        std::array<std::uint32_t, 4> roots{};
        std::size_t root_count = 0;
        for (std::size_t k = 0; k < count; ++k) {
            if (parent[neighbours[k]] == kNotAdded) continue;
            const std::uint32_t root = find_root(parent, neighbours[k]);
            // Two neighbours may belong to the same region. Counted twice, it would be recorded as
            // absorbed by itself.
            if (std::find(roots.begin(), roots.begin() + std::ptrdiff_t(root_count), root) ==
                roots.begin() + std::ptrdiff_t(root_count)) {
                roots[root_count++] = root;
            }
        }
        // No neighbour has been added yet, so this cell is a local minimum and starts a region.
        if (root_count == 0) {
            parent[i] = i;
            continue;
        }
        // The elder region, born lowest, survives; on a tie the first found.
        std::size_t survivor = 0;
        for (std::size_t k = 1; k < root_count; ++k) {
            if (birth_height(roots[k]) < birth_height(roots[survivor])) survivor = k;
        }
        for (std::size_t k = 0; k < root_count; ++k) {
            if (k == survivor) continue;
            const std::uint32_t d = roots[k];
            // If regions born at 990 and 1000 meet at a cell of 1004, the second ends with
            // persistence 4 and the first lives on.
            found.push_back({d, h - birth_height(d)});
            parent[d] = roots[survivor];
        }
        parent[i] = roots[survivor];
    }
    for (std::uint64_t key : keys) {
        const auto i = static_cast<std::uint32_t>(key & 0xffff'ffffu);
        // What is still a root was never absorbed, such as the region of the lowest cell, so it is
        // measured up to the highest value in the band.
        if (parent[i] == i) found.push_back({i, top - birth_height(i)});
    }

    // One degree in cells, 4 at a spacing of 0.25. On a grid that is not global, an extreme this
    // close to the edge may only be a slope cut off by it.
    const auto margin_rows = static_cast<std::uint32_t>(std::lround(1.0 / g.dj));
    const auto margin_cols = static_cast<std::uint32_t>(std::lround(1.0 / g.di));
    for (const Found& f : found) {
        if (f.persistence < kLeastPersistence) continue;
        const std::uint32_t row = f.cell / ni, col = f.cell % ni;
        const double lat = g.la1 - row * g.dj;
        // Narrower than the band searched, so that a centre near this limit is still weighed
        // against terrain beyond it.
        if (std::abs(lat) > kCentreLatitude) continue;
        if (!global && (row < margin_rows || row + margin_rows >= nj || col < margin_cols || col + margin_cols >= ni)) {
            continue;
        }
        // The reported value comes from the unsmoothed pressure, as smoothing flattens extremes.
        // 101325 Pa becomes 1013.25 and is rounded to 1013.3 hPa.
        const float v = extreme_nearby(g, msl, row, col, sign, global);
        out.push_back({sign > 0 ? 'L' : 'H', lat, centre_longitude(g, col), rounded_tenth(double(v) / 100),
                       rounded_tenth(double(f.persistence))});
    }
    return out;
}

std::vector<PressureCentre> find_centres(const wind::LatLonGrid& grid, std::span<const float> smoothed,
                                         std::span<const float> msl) {
    // The two passes share nothing but the read-only fields: the highs are found beside the lows.
    std::vector<PressureCentre> highs;
    std::vector<PressureCentre> out;
    {
        // The jthread joins at the end of this block, so highs is complete before it is read
        // below.
        std::jthread high_pass([&] { highs = centres_pass(grid, smoothed, msl, -1); });
        out = centres_pass(grid, smoothed, msl, +1);
    }
    out.insert(out.end(), highs.begin(), highs.end());
    // Strongest first. Being stable, the sort keeps lows ahead of highs of equal persistence.
    std::ranges::stable_sort(out, [](const PressureCentre& a, const PressureCentre& b) {
        return std::strong_order(a.persistence, b.persistence) > 0;
    });
    return out;
}

Result<std::optional<SharedCentres>> pressure_centres(const FieldContext& context, const wind::Run& run,
                                                      std::size_t lead_index) {
    // at() throws for a lead index outside the run.
    CentresKey key{run.model, run.cycle, run.leads.at(lead_index)};
    // An empty list is also a hit, since its pointer is not null; a lead without centres is not
    // searched again.
    if (SharedCentres hit = cache_lookup(context, key)) return hit;

    auto smoothed = cached_field(context, run, lead_index, FieldKind::pressure);
    if (!smoothed) return fail(std::move(smoothed.error()));
    const std::optional<std::vector<float>> msl = run.msl_field(lead_index);
    // This absence is not cached, so a later request tries again.
    if (!*smoothed || !msl) return std::optional<SharedCentres>();
    const auto began = std::chrono::steady_clock::now();

    auto centres =
        std::make_shared<const std::vector<PressureCentre>>(find_centres(run.grid, (*smoothed)->values, *msl));

    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - began;
    logger("mrv_api::fields")
        ->debug("found the pressure's centres model={} lead={} centres={} ms={:.1f}", run.model, key.lead,
                centres->size(), took.count());
    // The key is given away only now because the log line above still reads its lead. The list
    // itself is shared with the cache, not copied.
    cache_insert(context, std::move(key), centres);
    return std::optional<SharedCentres>(std::move(centres));
}

}  // namespace mrv::fields
