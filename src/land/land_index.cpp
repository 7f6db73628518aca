// The land index's questions: a point, a segment, a box.
#include "land/land_index.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "geometry/wrap.hpp"
#include "land/land_format.hpp"

namespace mrv::land {
namespace {

namespace lf = land_format;

// floor(v) limited to 0..hi, for a v that is a number.
int clamped_floor(double v, int hi) {
    if (!(v >= 0.0)) return 0;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

struct Pt {
    double x, y;
};

double cross(Pt p, Pt q, Pt r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); }

bool in_box(Pt p, Pt a, Pt b) {
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

bool opposite(double a, double b) { return (a > 0.0 && b < 0.0) || (a < 0.0 && b > 0.0); }

// Segment a-b against segment u-v: a proper crossing, or an end of one lying on the other.
bool segments_meet(Pt a, Pt b, Pt u, Pt v) {
    double e = cross(u, v, a), g = cross(u, v, b), i = cross(a, b, u), h = cross(a, b, v);
    if (opposite(e, g) && opposite(i, h)) return true;
    return (e == 0.0 && in_box(a, u, v)) || (g == 0.0 && in_box(b, u, v)) || (i == 0.0 && in_box(u, a, b)) ||
           (h == 0.0 && in_box(v, a, b));
}

// Visits the unit cells that the segment from (x0, y0) to (x1, y1) passes through, in order
// (Amanatides-Woo): |Δcolumn| + |Δrow| + 1 of them, stepping to the boundary that the segment
// parameter t reaches first, the row boundary on a tie. `visit(column, row, t_in, t_out)` returns
// true to stop the walk, and the walk then returns true. Coordinates must be finite and bounded.
template <class Visit>
bool walk_cells(double x0, double y0, double x1, double y1, Visit&& visit) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    long cx = static_cast<long>(std::floor(x0)), cy = static_cast<long>(std::floor(y0));
    long n = std::labs(static_cast<long>(std::floor(x1)) - cx) + std::labs(static_cast<long>(std::floor(y1)) - cy) + 1;
    double dx = x1 - x0, dy = y1 - y0;
    long sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    double tx = dx > 0 ? (static_cast<double>(cx) + 1 - x0) / dx : dx < 0 ? (static_cast<double>(cx) - x0) / dx : inf;
    double ty = dy > 0 ? (static_cast<double>(cy) + 1 - y0) / dy : dy < 0 ? (static_cast<double>(cy) - y0) / dy : inf;
    double step_x = dx != 0 ? 1.0 / std::fabs(dx) : inf, step_y = dy != 0 ? 1.0 / std::fabs(dy) : inf;
    double t_in = 0.0;
    for (long i = 0; i < n; ++i) {
        if (visit(cx, cy, t_in, std::min({tx, ty, 1.0}))) return true;
        if (ty <= tx) {
            cy += sy;
            t_in = ty;
            ty += step_y;
        } else {
            cx += sx;
            t_in = tx;
            tx += step_x;
        }
    }
    return false;
}

Pt end0(const LandEdge& e) { return {e.lon0, e.lat0}; }
Pt end1(const LandEdge& e) { return {e.lon1, e.lat1}; }

}  // namespace

std::span<const std::uint32_t> LandIndex::edges_of(const CoastCell& cell, int bit) const {
    // Checked at load: first + the cell's edged count < ranges, ranges rising within refs.
    std::uint64_t below = cell.edged & ((std::uint64_t{1} << bit) - 1);
    std::size_t k = cell.first + static_cast<unsigned>(std::popcount(below));
    return std::span(refs_).subspan(ranges_[k], ranges_[k + 1] - ranges_[k]);
}

bool LandIndex::coast_point_on_land(const CoastCell& cell, double lat, double lon) const {
    int sc = clamped_floor((lon + 180.0) * lf::kSubPerDegree, lf::kSubColumns - 1);
    int sr = clamped_floor((90.0 - lat) * lf::kSubPerDegree, lf::kSubRows - 1);
    int bit = sc % lf::kSubPerCell + lf::kSubPerCell * (sr % lf::kSubPerCell);
    std::uint64_t mask = std::uint64_t{1} << bit;
    if (cell.full & mask) return true;
    if (!(cell.edged & mask)) return false;
    // Start from the sub-cell's centre and flip for each coastline edge between it and the point.
    bool land = (cell.centre & mask) != 0;
    Pt c{-180.0 + (sc + 0.5) / lf::kSubPerDegree, 90.0 - (sr + 0.5) / lf::kSubPerDegree};
    Pt p{lon, lat};
    for (std::uint32_t ref : edges_of(cell, bit)) {
        if (ref >= coastline_edges_) continue;  // closure outlines serve the segment test only
        Pt u = end0(edges_[ref]), v = end1(edges_[ref]);
        if ((cross(u, v, c) > 0.0) != (cross(u, v, p) > 0.0) && (cross(c, p, u) > 0.0) != (cross(c, p, v) > 0.0)) {
            land = !land;
        }
    }
    return land;
}

bool LandIndex::land_at(double lat, double lon) const {
    if (!std::isfinite(lat) || !std::isfinite(lon)) return true;
    lon = geometry::wrap180(lon);
    int col = clamped_floor((lon + 180.0) * lf::kCellsPerDegree, lf::kColumns - 1);
    int row = clamped_floor((90.0 - lat) * lf::kCellsPerDegree, lf::kRows - 1);
    std::size_t cell = static_cast<std::size_t>(row) * lf::kColumns + static_cast<std::size_t>(col);
    switch (grid_[cell]) {
        case lf::kWater: return false;
        case lf::kLand: return true;
        default: break;
    }
    if (coast_point_on_land(coast_[coast_ordinal_[cell]], lat, lon)) return true;
    return std::ranges::any_of(closures_,
                               [&](const Closure& c) { return geometry::polygon_contains(c.polygon, lon, lat); });
}

bool LandIndex::coast_cell_crossed(const CoastCell& cell, int col, int row, double shift, const double seg[4],
                                   double t_in, double t_out) const {
    // The part of the segment inside this cell, on the 1/80° grid, in the frame where the
    // column lies in 0..3599 (`shift` is that frame's offset in cell units).
    double t_end = std::max(t_in, std::min(t_out, 1.0));
    double x0 = (seg[0] + 180.0) * lf::kCellsPerDegree, y0 = (90.0 - seg[1]) * lf::kCellsPerDegree;
    double dx = (seg[2] + 180.0) * lf::kCellsPerDegree - x0, dy = (90.0 - seg[3]) * lf::kCellsPerDegree - y0;
    auto sub = [&](double t, double origin, double d, double off) { return (origin + t * d + off) * lf::kSubPerCell; };
    double shift_deg = shift / lf::kCellsPerDegree;
    Pt a{seg[0] + shift_deg, seg[1]}, b{seg[2] + shift_deg, seg[3]};
    return walk_cells(sub(t_in, x0, dx, shift), sub(t_in, y0, dy, 0.0), sub(t_end, x0, dx, shift),
                      sub(t_end, y0, dy, 0.0), [&](long su, long sv, double, double) {
                          if ((su >> 3) != col || (sv >> 3) != row) return false;  // another cell's
                          int bit = static_cast<int>((su & 7) + 8 * (sv & 7));
                          std::uint64_t mask = std::uint64_t{1} << bit;
                          if (cell.full & mask) return true;
                          if (!(cell.edged & mask)) return false;
                          for (std::uint32_t ref : edges_of(cell, bit)) {
                              if (segments_meet(a, b, end0(edges_[ref]), end1(edges_[ref]))) return true;
                          }
                          return false;
                      });
}

bool LandIndex::crosses(double lat0, double lon0, double lat1, double lon1) const {
    for (double v : {lat0, lon0, lat1, lon1}) {
        if (!std::isfinite(v)) return true;
    }
    if (std::fabs(lat0) > 90.0 || std::fabs(lat1) > 90.0) return true;
    lon0 = geometry::wrap180(lon0);
    lon1 = lon0 + geometry::wrap180(lon1 - lon0);  // the shorter way round
    const double seg[4] = {lon0, lat0, lon1, lat1};
    double x0 = (lon0 + 180.0) * lf::kCellsPerDegree, y0 = (90.0 - lat0) * lf::kCellsPerDegree;
    double x1 = (lon1 + 180.0) * lf::kCellsPerDegree, y1 = (90.0 - lat1) * lf::kCellsPerDegree;
    return walk_cells(x0, y0, x1, y1, [&](long cx, long cy, double t_in, double t_out) {
        if (cy < 0 || cy >= lf::kRows) return false;
        long col = ((cx % lf::kColumns) + lf::kColumns) % lf::kColumns;
        std::size_t cell = static_cast<std::size_t>(cy) * lf::kColumns + static_cast<std::size_t>(col);
        switch (grid_[cell]) {
            case lf::kWater: return false;
            case lf::kLand: return true;
            default: break;
        }
        return coast_cell_crossed(coast_[coast_ordinal_[cell]], static_cast<int>(col), static_cast<int>(cy),
                                  static_cast<double>(col - cx), seg, t_in, t_out);
    });
}

bool LandIndex::box_has_land(double lat_min, double lat_max, double lon_min, double lon_max) const {
    if (std::isnan(lat_min) || std::isnan(lat_max)) return true;
    double top = std::floor((90.0 - lat_max - 1e-6) * lf::kCellsPerDegree);
    double bottom = std::floor((90.0 - lat_min + 1e-6) * lf::kCellsPerDegree);
    double left = std::floor((lon_min - 1e-6 + 180.0) * lf::kCellsPerDegree);
    double right = std::floor((lon_max + 1e-6 + 180.0) * lf::kCellsPerDegree);
    if (top < 0 || bottom >= lf::kRows || !std::isfinite(left) || !std::isfinite(right)) return true;
    double rows = bottom - top + 1, cols = right - left + 1;
    if (rows * cols > 400) return true;  // too wide to scan: say it may hold land
    if (!(rows >= 1 && cols >= 1)) return false;
    double first_col = std::fmod(left, lf::kColumns);
    if (first_col < 0) first_col += lf::kColumns;
    for (int r = static_cast<int>(top); r <= static_cast<int>(bottom); ++r) {
        for (int c = 0; c < static_cast<int>(cols); ++c) {
            int col = (static_cast<int>(first_col) + c) % lf::kColumns;
            if (grid_[static_cast<std::size_t>(r) * lf::kColumns + static_cast<std::size_t>(col)] != lf::kWater) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace mrv::land
