/*
 * Turns polygons into the bytes of a land index and puts them on disk. Rings become edges with
 * continuous longitudes, copied by a whole turn where they pass ±180°, and gather in the shapes.
 * Building then rounds the edges, finds the sub-cells they touch, numbers the edges worth storing,
 * settles each cell by even-odd crossings and writes the sections in a fixed order. The order
 * matters: coast cells must be marked before centres are tested, and the sorted touch list is what
 * lets the last pass walk the grid once.
 */
#include "land_writer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "geometry/wrap.hpp"
#include "land/land_format.hpp"

namespace mrv::land_writer {
namespace {

namespace lf = land::land_format;

// How far beyond its own extent an edge is taken to touch a sub-cell, in sub-cell units: wide
// enough that rounding in the reader's tests never meets an edge its sub-cell does not list.
constexpr double kTouch = 1e-4;

struct Seg {
    double x0, y0, x1, y1;
};

// Goes through float and back, so later arithmetic runs in double but on exactly the value that
// put_f32 will store.
double f32(double v) { return static_cast<double>(static_cast<float>(v)); }

Seg rounded(const Edge& e) { return {f32(e.lon0), f32(e.lat0), f32(e.lon1), f32(e.lat1)}; }

// Compared after rounding: two points distinct in double can fall on the same f32 position and
// leave an edge of no length.
bool degenerate(const Seg& s) { return s.x0 == s.x1 && s.y0 == s.y1; }

// floor(v) limited to lo..hi.
long floor_in(double v, long lo, long hi) {
    // Written as a negated >= so that NaN also ends here. Both limits are tested before the cast
    // because converting an out-of-range double to long is undefined.
    if (!(v >= static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<long>(std::floor(v));
}

// Calls visit(sub_row, sub_column) for every sub-cell of the grid that the edge touches.
template <class Visit>
void touched_sub_cells(const Seg& s, Visit&& visit) {
    // u counts sub-cells east from -180° and v counts them south from the north pole. At 80 per
    // degree, longitude -179.5 gives u = 40 and latitude 89 gives v = 80.
    double u0 = (s.x0 + 180.0) * lf::kSubPerDegree, v0 = (90.0 - s.y0) * lf::kSubPerDegree;
    double u1 = (s.x1 + 180.0) * lf::kSubPerDegree, v1 = (90.0 - s.y1) * lf::kSubPerDegree;
    double u_lo = std::min(u0, u1) - kTouch, u_hi = std::max(u0, u1) + kTouch;
    // An edge wholly east or west of the grid, as much of a shifted copy is, must leave here: the
    // clamping below would otherwise pin it to a border column.
    if (u_hi < 0 || u_lo >= lf::kSubColumns) return;
    long j0 = floor_in(std::min(v0, v1) - kTouch, 0, lf::kSubRows - 1);
    long j1 = floor_in(std::max(v0, v1) + kTouch, 0, lf::kSubRows - 1);
    // j0 and j1 are already clamped, so an edge wholly above or below the grid would look as if it
    // lay in a border row. This test drops it before the loop.
    if (std::max(v0, v1) + kTouch < 0 || std::min(v0, v1) - kTouch >= lf::kSubRows) return;
    for (long j = j0; j <= j1; ++j) {
        double a = u0, b = u1;  // the edge's extent in u within this sub-row's band
        if (v0 != v1) {
            // ta and tb are the fractions along the edge where it meets the band's top and bottom,
            // held to the edge's own ends. With v from 2.5 to 4.5 and j = 3 they are about 0.25
            // and 0.75. A level edge skips this, avoiding a division by zero, and keeps its whole
            // extent.
            double ta = std::clamp((static_cast<double>(j) - kTouch - v0) / (v1 - v0), 0.0, 1.0);
            double tb = std::clamp((static_cast<double>(j) + 1 + kTouch - v0) / (v1 - v0), 0.0, 1.0);
            a = u0 + ta * (u1 - u0);
            b = u0 + tb * (u1 - u0);
        }
        // An edge may run west or north, leaving a greater than b, hence the min and max.
        long i0 = floor_in(std::min(a, b) - kTouch, 0, lf::kSubColumns - 1);
        long i1 = floor_in(std::max(a, b) + kTouch, 0, lf::kSubColumns - 1);
        for (long i = i0; i <= i1; ++i) visit(j, i);
    }
}

// Where the horizontal line at `y` meets the edges (the even-odd rule's crossings), sorted.
std::vector<double> crossings(const std::vector<Seg>& segs, const std::vector<std::uint32_t>& which, double y) {
    std::vector<double> xs;
    for (std::uint32_t i : which) {
        const Seg& s = segs[i];
        // The half-open test counts a vertex shared by two edges once when the outline passes
        // through it: for edges 0 to 1 and 1 to 2 at y = 1, only the second counts. A level edge
        // never passes it, so the division never meets zero.
        if ((y < s.y0) != (y < s.y1)) xs.push_back(s.x0 + (s.x1 - s.x0) * (y - s.y0) / (s.y1 - s.y0));
    }
    std::ranges::sort(xs);
    return xs;
}

// Even-odd: inside when an odd number of crossings lie east of x.
bool inside(const std::vector<double>& xs, double x) {
    // Needs xs sorted. With crossings at 10 and 20, x = 15 has one to the east and is inside,
    // while x = 5 has two and is outside. A crossing exactly at x does not count as east.
    auto east = xs.end() - std::upper_bound(xs.begin(), xs.end(), x);
    return (east & 1) != 0;
}

// Lowest byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_f32(std::string& out, double v) { put_u32(out, std::bit_cast<std::uint32_t>(static_cast<float>(v))); }

std::string closures_text(const LandShapes& shapes) {
    // This replaces only the text: build_index still takes the outlines it stores from
    // shapes.closures, so the two have to describe the same closures.
    if (shapes.closures_json) return *shapes.closures_json;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const land::Closure& c : shapes.closures) {
        nlohmann::ordered_json polygon = nlohmann::ordered_json::array();
        for (const geometry::LonLat& p : c.polygon) polygon.push_back({p.lon, p.lat});
        nlohmann::ordered_json entry = {{"name", c.name}, {"polygon", polygon}};
        if (c.source) entry["source"] = *c.source;
        list.push_back(entry);
    }
    return list.dump();
}

// A ring's edges with continuous longitudes, from its points.
std::vector<Edge> ring_edges(std::span<const geometry::LonLat> ring) {
    std::vector<Edge> edges;
    // One point has no edge. Two points give an edge and its reverse, whose crossings cancel in
    // the even-odd count.
    if (ring.size() < 2) return edges;
    std::vector<geometry::LonLat> pts;
    for (const geometry::LonLat& p : ring) {
        // Each point is placed relative to the one before, already unwrapped: 170 followed by -170
        // becomes 170 followed by 190, a 20° step and not one of 340°.
        double lon = pts.empty() ? p.lon : pts.back().lon + geometry::wrap180(p.lon - pts.back().lon);
        pts.push_back({lon, p.lat});
    }
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const geometry::LonLat& a = pts[i];
        const geometry::LonLat& b = pts[(i + 1) % pts.size()];
        // The closing edge joins the last point to the first in the same continuous frame.
        double b_lon = i + 1 < pts.size() ? b.lon : a.lon + geometry::wrap180(b.lon - a.lon);
        edges.push_back({a.lon, a.lat, b_lon, b.lat, true});
    }
    return edges;
}

// The edges with copies shifted by 360° where they reach beyond ±180°.
void push_with_copies(std::vector<Edge> ring, std::vector<Edge>& out) {
    double lo = 0, hi = 0;
    for (const Edge& e : ring) {
        lo = std::min({lo, e.lon0, e.lon1});
        hi = std::max({hi, e.lon0, e.lon1});
    }
    for (double shift : {0.0, 360.0, -360.0}) {
        // A ring spanning 170 to 190 gets a copy at -190 to -170, which supplies the part west of
        // the date line. The whole ring is shifted, not just the edges beyond the border, because
        // even-odd counting only works on closed outlines.
        if ((shift > 0 && lo >= -180.0) || (shift < 0 && hi <= 180.0)) continue;
        for (Edge e : ring) {
            e.lon0 += shift;
            e.lon1 += shift;
            out.push_back(e);
        }
    }
}

}  // namespace

void LandShapes::add_ring(std::span<const geometry::LonLat> ring) { add_ring_edges(ring_edges(ring)); }

// Keep the box narrower than 180°: ring_edges takes the shorter way round, so a side from -100 to
// 100 would run 160° west instead of 200° east.
void LandShapes::add_box(double lon_min, double lat_min, double lon_max, double lat_max) {
    const geometry::LonLat ring[] = {{lon_min, lat_min}, {lon_max, lat_min}, {lon_max, lat_max}, {lon_min, lat_max}};
    add_ring(ring);
}

void LandShapes::add_ring_edges(std::vector<Edge> ring) { push_with_copies(std::move(ring), edges); }

std::string build_index(const LandShapes& shapes) {
    // Every edge in f32, as the file keeps it. Parity edges decide inside and outside; stored
    // candidates are the coastline edges, then the closures' outlines.
    std::vector<Seg> parity;
    std::vector<Seg> candidates;
    std::size_t coast_candidates = 0;
    for (const Edge& e : shapes.edges) {
        Seg s = rounded(e);
        if (degenerate(s)) continue;
        parity.push_back(s);
        // Closing edges stay in parity alone: they help decide which centres are inside, but
        // create no coast cell and are not stored.
        if (e.coast) candidates.push_back(s);
    }
    coast_candidates = candidates.size();
    std::vector<Edge> outlines;
    // Closure outlines go to the candidates but not to parity, so they mark coast cells and get
    // stored without turning water into land or land into water.
    for (const land::Closure& c : shapes.closures) push_with_copies(ring_edges(c.polygon), outlines);
    for (const Edge& e : outlines) {
        Seg s = rounded(e);
        if (!degenerate(s)) candidates.push_back(s);
    }

    // (cell × 64 + sub-cell bit, candidate) for every sub-cell an edge touches.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> touches;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        touched_sub_cells(candidates[i], [&](long sr, long sc) {
            // With 8 sub-cells to a cell's side, sub-row 10 and sub-column 19 lie in cell row 1,
            // column 2, at bit 3 + 8 × 2 = 19. The centre mask below uses the same bit order and
            // has to keep doing so.
            std::uint64_t cell = static_cast<std::uint64_t>(sr / lf::kSubPerCell) * lf::kColumns +
                                 static_cast<std::uint64_t>(sc / lf::kSubPerCell);
            std::uint64_t bit =
                static_cast<std::uint64_t>(sc % lf::kSubPerCell + lf::kSubPerCell * (sr % lf::kSubPerCell));
            touches.emplace_back(cell * 64 + bit, static_cast<std::uint32_t>(i));
        });
    }
    // Orders the touches by cell, then bit, then candidate. The final pass relies on this to read
    // them with a single cursor.
    std::ranges::sort(touches);
    touches.erase(std::unique(touches.begin(), touches.end()), touches.end());

    // Only edges that some sub-cell lists are stored: coastline first, then closure outlines.
    std::vector<std::uint32_t> number(candidates.size(), ~std::uint32_t{0});
    for (auto& [key, i] : touches) number[i] = 0;
    std::vector<Seg> stored;
    std::uint64_t coastline = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (number[i] != 0) continue;
        number[i] = static_cast<std::uint32_t>(stored.size());
        stored.push_back(candidates[i]);
        // Candidates keep their order when stored, so this count is also the index of the first
        // closure outline.
        if (i < coast_candidates) ++coastline;
    }

    // The grid: coast where edges touch, else the state of the cell's centre.
    std::vector<std::uint8_t> grid(lf::kCells, lf::kWater);
    for (auto& [key, i] : touches) grid[key / 64] = lf::kCoast;
    std::vector<std::vector<std::uint32_t>> by_row(lf::kRows);
    for (std::size_t i = 0; i < parity.size(); ++i) {
        const Seg& s = parity[i];
        // Lists each edge under every cell row it spans, so a scan line tests only its own row's
        // edges. At 10 rows per degree, an edge between latitudes 89.95 and 89.75 goes into rows 0
        // to 2.
        long r0 = floor_in((90.0 - std::max(s.y0, s.y1)) * lf::kCellsPerDegree, 0, lf::kRows - 1);
        long r1 = floor_in((90.0 - std::min(s.y0, s.y1)) * lf::kCellsPerDegree, 0, lf::kRows - 1);
        for (long r = r0; r <= r1; ++r) by_row[static_cast<std::size_t>(r)].push_back(static_cast<std::uint32_t>(i));
    }

    // One coast cell's masks, one bit per sub-cell. centre marks every sub-cell whose centre is
    // inside, even an edged one; full keeps those without an edge, so full and edged never
    // overlap.
    struct Coast {
        std::uint64_t full = 0, edged = 0, centre = 0;
    };
    std::vector<Coast> coast;
    for (int r = 0; r < lf::kRows; ++r) {
        const auto row = static_cast<std::size_t>(r);
        auto xs = crossings(parity, by_row[row], 90.0 - (r + 0.5) / lf::kCellsPerDegree);
        std::vector<int> coast_cols;
        for (int c = 0; c < lf::kColumns; ++c) {
            std::uint8_t& v = grid[row * lf::kColumns + static_cast<std::size_t>(c)];
            if (v == lf::kCoast) coast_cols.push_back(c);
            else if (inside(xs, -180.0 + (c + 0.5) / lf::kCellsPerDegree)) v = lf::kLand;
        }
        // Rows append their coast cells in column order, so coast[n] belongs to the n-th coast
        // cell of the grid. The numbering pass below counts on that.
        std::size_t first = coast.size();
        coast.resize(first + coast_cols.size());
        for (int k = 0; k < lf::kSubPerCell; ++k) {
            int sr = r * lf::kSubPerCell + k;
            // Each sub-row needs its own crossings, as its centre line differs from the cell's:
            // for row 0 the first lies at 90 - 0.5/80 = 89.99375.
            auto sub_xs = crossings(parity, by_row[row], 90.0 - (sr + 0.5) / lf::kSubPerDegree);
            for (std::size_t n = 0; n < coast_cols.size(); ++n) {
                for (int m = 0; m < lf::kSubPerCell; ++m) {
                    int sc = coast_cols[n] * lf::kSubPerCell + m;
                    if (inside(sub_xs, -180.0 + (sc + 0.5) / lf::kSubPerDegree)) {
                        coast[first + n].centre |= std::uint64_t{1} << (m + lf::kSubPerCell * k);
                    }
                }
            }
        }
    }
    // Coast cells in cell order, their edged sub-cells numbered in that order, bit by bit.
    std::vector<std::uint32_t> ranges{0};
    std::vector<std::uint32_t> refs;
    std::vector<std::uint32_t> firsts(coast.size());
    {
        std::size_t n = 0, t = 0;
        std::uint32_t edged_count = 0;
        for (std::size_t cell = 0; cell < lf::kCells; ++cell) {
            if (grid[cell] != lf::kCoast) continue;
            Coast& cc = coast[n];
            // The number of the cell's first edged sub-cell. Another one's number is this plus the
            // count of edged bits below its own.
            firsts[n] = edged_count;
            while (t < touches.size() && touches[t].first / 64 == cell) {
                std::uint64_t bit = touches[t].first % 64;
                cc.edged |= std::uint64_t{1} << bit;
                std::vector<std::uint32_t> here;
                for (; t < touches.size() && touches[t].first == cell * 64 + bit; ++t) {
                    here.push_back(number[touches[t].second]);
                }
                // Ascending numbers put coastline edges before closure outlines in each list.
                std::ranges::sort(here);
                refs.insert(refs.end(), here.begin(), here.end());
                ranges.push_back(static_cast<std::uint32_t>(refs.size()));
                ++edged_count;
            }
            // Has to wait until the loop above has set all the cell's edged bits.
            cc.full = cc.centre & ~cc.edged;
            ++n;
        }
    }

    std::string source = shapes.source;
    std::string closures = closures_text(shapes);
    std::string out;
    out.reserve(lf::kHeaderBytes + source.size() + closures.size() + lf::kCells + coast.size() * lf::kCoastCellBytes +
                4 * (ranges.size() + refs.size()) + lf::kEdgeBytes * stored.size());
    out.append(lf::kMagic);
    // These counts, in this order, let a reader find where each later section begins.
    for (std::uint64_t v : {std::uint64_t{source.size()}, std::uint64_t{closures.size()}, std::uint64_t{lf::kCells},
                            std::uint64_t{coast.size()}, std::uint64_t{ranges.size()}, std::uint64_t{refs.size()},
                            std::uint64_t{stored.size()}, coastline}) {
        put_u64(out, v);
    }
    out += source;
    out += closures;
    out.append(reinterpret_cast<const char*>(grid.data()), grid.size());
    // Fields are written one at a time, so an entry is 3 × 8 + 4 = 28 bytes with no padding.
    for (std::size_t n = 0; n < coast.size(); ++n) {
        put_u64(out, coast[n].full);
        put_u64(out, coast[n].edged);
        put_u64(out, coast[n].centre);
        put_u32(out, firsts[n]);
    }
    for (std::uint32_t v : ranges) put_u32(out, v);
    for (std::uint32_t v : refs) put_u32(out, v);
    for (const Seg& s : stored) {
        put_f32(out, s.x0);
        put_f32(out, s.y0);
        put_f32(out, s.x1);
        put_f32(out, s.y1);
    }
    return out;
}

Result<void> write_index(const LandShapes& shapes, const std::string& path) {
    std::string bytes = build_index(shapes);
    std::filesystem::path target(path);
    // The result of creating the folders is not tested here: if they are missing, opening the
    // .part file fails and is reported below.
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        // A stream that failed to open ignores the write, so this one test covers opening, writing
        // and flushing.
        if (!out) return fail("writing {} failed", part);
    }
    // The block above has closed the stream by now. Being in the same folder, the .part file can
    // be renamed over the target, which never holds half an index.
    std::filesystem::rename(part, target, ec);
    if (ec) return fail("moving {} to {}: {}", part, path, ec.message());
    return {};
}

}  // namespace mrv::land_writer
