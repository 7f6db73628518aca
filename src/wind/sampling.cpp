// The read operations of a run: where a position falls, which leads bracket a time, and the
// wind and pressure there by bilinear interpolation in space and linear in time.
#include <algorithm>
#include <cmath>

#include "geometry/geodesy.hpp"
#include "wind/encode.hpp"
#include "wind/run.hpp"

namespace mrv::wind {
namespace {

// Slack for rounding, in rows, columns or degrees according to the comparison.
constexpr double kEdge = 1e-9;
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// The first digit is the row and the second the column, so p01 is row0 and col1.
struct Corners {
    float p00, p01, p10, p11;
};

// Along the columns in both rows first, then between the rows: corners 0, 10, 20, 30 with both
// fractions 0.5 give 5 and 25, then 15.
float bilinear(const Corners& c, const GridCell& cell) {
    const float top = lerp(c.p00, c.p01, cell.fcol);
    const float bottom = lerp(c.p10, c.p11, cell.fcol);
    return lerp(top, bottom, cell.frow);
}

// Places within one lead's values.
struct CornerIndex {
    std::size_t i00, i01, i10, i11;
};

// A lead's values lie row after row, ni to a row: with ni = 360, row 2 and column 5 are at 725. ni
// is widened first so that the product is worked out in size_t.
CornerIndex corner_index(const Run& run, const GridCell& cell) {
    const std::size_t ni = run.grid.ni;
    return {cell.row0 * ni + cell.col0, cell.row0 * ni + cell.col1, cell.row1 * ni + cell.col0,
            cell.row1 * ni + cell.col1};
}

Corners corners_of(const std::int16_t* values, const CornerIndex& k) {
    return {float(values[k.i00]), float(values[k.i01]), float(values[k.i10]), float(values[k.i11])};
}

// One lead's wind from its corners' values (hundredths of a knot).
template <bool kMean>
LeadSample lead_sample_of(const Corners& cu, const Corners& cv, const GridCell& cell) {
    // The stored units are interpolated as they are and turned into metres per second once, at the
    // end.
    LeadSample out{bilinear(cu, cell) * kUnitMs, bilinear(cv, cell) * kUnitMs, 0.0f};
    if constexpr (kMean) {
        // The mean speed is interpolated from the speeds at the corners, not taken from the
        // interpolated vector. Midway between two opposite winds of 10 the vector is 0, but the
        // mean speed is 10.
        const Corners speed{std::sqrt(cu.p00 * cu.p00 + cv.p00 * cv.p00), std::sqrt(cu.p01 * cu.p01 + cv.p01 * cv.p01),
                            std::sqrt(cu.p10 * cu.p10 + cv.p10 * cv.p10), std::sqrt(cu.p11 * cu.p11 + cv.p11 * cv.p11)};
        out.mean_speed = bilinear(speed, cell) * kUnitMs;
    }
    return out;
}

template <bool kMean>
LeadSample lead_sample(const Run& run, std::size_t lead, const GridCell& cell) {
    const CornerIndex k = corner_index(run, cell);
    return lead_sample_of<kMean>(corners_of(run.u.lead(lead), k), corners_of(run.v.lead(lead), k), cell);
}

// Whether both leads of the bracket are read.
bool two_leads(const LeadBracket& b) { return b.i1 != b.i0 && b.w != 0; }

// The wind from the leads' samples: `lead(i)` samples lead i of the bracket, the second only
// when both are read.
template <bool kMean, class LeadOf>
WindSample bracketed_sample(const LeadBracket& b, const LeadOf& lead) {
    LeadSample s = lead(b.i0);
    if (two_leads(b)) {
        const LeadSample s1 = lead(b.i1);
        // The components are interpolated in time, not speed and direction, which would go wrong
        // across north: halfway from 350 to 10 degrees would come out as 180.
        s.u = s.u + (s1.u - s.u) * b.w;
        s.v = s.v + (s1.v - s.v) * b.w;
        if constexpr (kMean) s.mean_speed = s.mean_speed + (s1.mean_speed - s.mean_speed) * b.w;
    }
    WindSample out;
    out.u = s.u;
    out.v = s.v;
    // This is the speed of the interpolated vector, so it can be less than mean_speed where the
    // wind turns.
    out.speed = std::sqrt(s.u * s.u + s.v * s.v);
    out.mean_speed = s.mean_speed;
    // A calm wind has no direction, so the field is left as WindSample sets it.
    if (s.u != 0 || s.v != 0) {
        // Both signs are turned because the direction is where the wind comes from: u = 5, v = 0
        // blows towards the east, gives -90 and becomes 270.
        float d = std::atan2(-s.u, -s.v) * geometry::kRadToDegF32;
        if (d < 0) d += 360.0f;
        // A tiny negative angle rounds up to 360 in f32; a wind from due north is atan2's -0.
        if (d >= 360.0f || d == 0) d = 0.0f;
        out.direction = d;
    }
    return out;
}

template <bool kMean>
SampleResult<WindSample> wind_sample(const Run& run, double lat, double lon, const LeadBracket& b) {
    auto cell = run.locate(lat, lon);
    if (!cell) return std::unexpected(cell.error());
    return bracketed_sample<kMean>(b, [&](std::size_t lead) { return lead_sample<kMean>(run, lead, *cell); });
}

// The cell's corners at one lead into `u` and `v`, 00, 01, 10, 11.
void fill_corners(const Run& run, std::size_t lead, const CornerIndex& k, float (&u)[4], float (&v)[4]) {
    const Corners cu = corners_of(run.u.lead(lead), k);
    const Corners cv = corners_of(run.v.lead(lead), k);
    u[0] = cu.p00, u[1] = cu.p01, u[2] = cu.p10, u[3] = cu.p11;
    v[0] = cv.p00, v[1] = cv.p01, v[2] = cv.p10, v[3] = cv.p11;
}

// Tells whether the cached corners serve this cell and bracket. The fractions are not compared, as
// they are applied afresh at each call, and the second lead counts only if it will be read. The
// run is not compared either, so a cache must be kept to one run.
bool holds(const CellCorners& c, const GridCell& cell, const LeadBracket& b) {
    return c.valid && c.row0 == cell.row0 && c.row1 == cell.row1 && c.col0 == cell.col0 && c.col1 == cell.col1 &&
           c.i0 == b.i0 && (!two_leads(b) || c.i1 == b.i1);
}

std::vector<float> scaled(const std::int16_t* from, std::size_t count, float factor, float offset) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = float(from[i]) * factor + offset;
    return out;
}

}  // namespace

// Rows are counted down from latitude la1 and columns eastwards from longitude lo1. With la1 = 90
// and dj = 0.25, latitude 45.1 gives d = 179.6: rows 179 and 180, with frow 0.6. The latitude is
// checked first, so a position wrong in both is reported for its latitude.
SampleResult<GridCell> Run::locate(double lat, double lon) const {
    if (!std::isfinite(lat) || std::abs(lat) > 90) return std::unexpected(SampleError::bad_latitude(lat));
    const double d = (grid.la1 - lat) / grid.dj;
    const double last_row = double(grid.nj) - 1;
    // The first test is negated so that a d that is not a number is refused too.
    if (!(d >= -kEdge) || d > last_row + kEdge) return std::unexpected(SampleError::bad_latitude(lat));
    GridCell cell;
    // Each index is taken from a number at least 0, where the conversion's truncation is the
    // floor, and capped at a whole number before it, which the floor would keep.
    cell.row0 = std::uint32_t(std::min(std::max(d, 0.0), last_row));
    // On the last row both rows are the same one, and the fraction is then 0, so nothing past the
    // grid is read.
    cell.row1 = std::min(cell.row0 + 1, grid.nj - 1);
    cell.frow = cell.row0 == cell.row1 ? 0.0f : float(d - cell.row0);

    if (!std::isfinite(lon)) return std::unexpected(SampleError::outside_grid(lon));
    // Within a turn the remainder is the value itself: only a longitude a turn or more off
    // the grid's start pays for the library's remainder.
    double x = lon - grid.lo1;
    if (!(x > -360.0 && x < 360.0)) x = std::fmod(x, 360.0);
    // The library's remainder keeps the sign, so a negative offset still needs a turn added: -10
    // becomes 350. A tiny negative one can round up to 360 itself, which the column count below
    // has to allow for.
    if (x < 0) x += 360.0;
    const double r = x / grid.di;
    // The columns go all the way round, as 1440 columns of 0.25 degrees do, so there is no eastern
    // edge.
    const bool global = std::abs(double(grid.ni) * grid.di - 360.0) < kEdge;
    if (global) {
        const double whole = std::floor(r);  // at most about ni: x < 360 or just at it
        const auto column = std::uint64_t(whole);
        // An offset of just 360 gives column ni, which the remainder brings back to column 0.
        cell.col0 = std::uint32_t(column < grid.ni ? column : column % grid.ni);
        // The last column's neighbour is the first: with 1440 columns of 0.25 degrees, an offset
        // of 359.9 gives r = 1439.6, so columns 1439 and 0 with fcol 0.6.
        cell.col1 = cell.col0 + 1 == grid.ni ? 0 : cell.col0 + 1;
        cell.fcol = float(r - whole);
    } else {
        const double last_col = double(grid.ni) - 1;
        // An offset west of the grid's start has been carried round to the far end of the turn by
        // now, so one test serves for both sides.
        if (!(r <= last_col + kEdge)) return std::unexpected(SampleError::outside_grid(lon));
        cell.col0 = std::uint32_t(std::min(r, last_col));
        cell.col1 = std::min(cell.col0 + 1, grid.ni - 1);
        cell.fcol = cell.col0 == cell.col1 ? 0.0f : float(r - cell.col0);
    }
    return cell;
}

// Finds the leads around a time and the weight of the later one. With leads 0, 3, 6, hour 4 gives
// c = 2, so leads 3 and 6 with weight 1/3. The leads must be ascending and there must be at least
// one.
SampleResult<LeadBracket> Run::bracket(double hours) const {
    // Not-a-number is before everything.
    if (!(hours >= leads.front())) return std::unexpected(SampleError::before_first_lead(hours, leads.front()));
    if (hours > leads.back()) return std::unexpected(SampleError::after_last_lead(hours, leads.back()));
    const std::size_t c = std::size_t(
        std::upper_bound(leads.begin(), leads.end(), hours, [](double h, std::uint32_t lead) { return h < lead; }) -
        leads.begin());
    // Only the last lead's own hour gets here, later ones having been refused; there is no lead
    // after it to interpolate towards.
    if (c == leads.size()) {
        const auto last = std::uint32_t(leads.size() - 1);
        return LeadBracket{last, last, 0.0f};
    }
    // c is at least 1, since hours is not before the first lead.
    const double w = (hours - leads[c - 1]) / (double(leads[c]) - double(leads[c - 1]));
    return LeadBracket{std::uint32_t(c - 1), std::uint32_t(c), float(w)};
}

// Interpolates between multiples of `step` hours, passing over leads that lie between them. With
// hourly leads and a step of 3, hour 4 reads leads 3 and 6 with weight 1/3, not lead 4. Where a
// multiple it needs is not among the leads, the run's own neighbouring leads are used instead.
SampleResult<LeadBracket> Run::bracket_stepped(double hours, std::uint32_t step) const {
    if (step <= 1) return bracket(hours);
    if (!(hours >= leads.front())) return std::unexpected(SampleError::before_first_lead(hours, leads.front()));
    if (hours > leads.back()) return std::unexpected(SampleError::after_last_lead(hours, leads.back()));
    // 0 <= hours <= the last lead here, so e fits.
    const std::uint64_t e = std::uint64_t(step) * std::uint64_t(std::floor(hours / step));
    const LeadIndex at_e = e <= UINT32_MAX ? lead_index(std::uint32_t(e)) : LeadIndex{};
    if (!at_e.found) return bracket(hours);
    const double g = (hours - double(e)) / step;
    const auto i0 = std::uint32_t(at_e.index);
    // On a multiple exactly one lead is enough, so this returns before looking for the next, which
    // may lie past the run's end.
    if (g <= 0) return LeadBracket{i0, i0, 0.0f};
    const std::uint64_t next = e + step;
    const LeadIndex at_next = next <= UINT32_MAX ? lead_index(std::uint32_t(next)) : LeadIndex{};
    if (!at_next.found) return bracket(hours);
    return LeadBracket{i0, std::uint32_t(at_next.index), float(g)};
}

// A binary search, so the leads must be ascending. When the lead is not found, the index is the
// place where it would go.
LeadIndex Run::lead_index(std::uint32_t lead) const {
    auto it = std::lower_bound(leads.begin(), leads.end(), lead);
    return {it != leads.end() && *it == lead, std::size_t(it - leads.begin())};
}

LeadSample Run::sample_lead(std::size_t lead, const GridCell& cell) const {
    return lead_sample<true>(*this, lead, cell);
}

SampleResult<WindSample> Run::sample(double lat, double lon, const LeadBracket& b) const {
    return wind_sample<true>(*this, lat, lon, b);
}

// The same wind as sample, but without the mean speed, which saves four square roots for each lead
// read.
SampleResult<WindSample> Run::sample_wind(double lat, double lon, const LeadBracket& b) const {
    return wind_sample<false>(*this, lat, lon, b);
}

// Gives what the overload without a cache gives, but goes back to the lists only when the cell or
// the leads change, so successive calls within one cell reuse the corners.
SampleResult<WindSample> Run::sample_wind(double lat, double lon, const LeadBracket& b, CellCorners& cache) const {
    auto cell = locate(lat, lon);
    if (!cell) return std::unexpected(cell.error());
    // An entry filled with the first lead alone has i1 == i0, so it fails this test as soon as the
    // second lead is needed and is read again.
    if (!holds(cache, *cell, b)) {
        const CornerIndex k = corner_index(*this, *cell);
        fill_corners(*this, b.i0, k, cache.u0, cache.v0);
        // The second lead is read only when needed, and then marked: i1 == i0 says "not read".
        cache.i1 = b.i0;
        if (two_leads(b)) {
            fill_corners(*this, b.i1, k, cache.u1, cache.v1);
            cache.i1 = b.i1;
        }
        cache.valid = true;
        cache.row0 = cell->row0, cache.row1 = cell->row1, cache.col0 = cell->col0, cache.col1 = cell->col1;
        cache.i0 = b.i0;
    }
    return bracketed_sample<false>(b, [&](std::size_t lead) {
        // When two leads are read their indices differ, so comparing with i0 is enough to pick the
        // right set.
        const float(&cu)[4] = lead == cache.i0 ? cache.u0 : cache.u1;
        const float(&cv)[4] = lead == cache.i0 ? cache.v0 : cache.v1;
        return lead_sample_of<false>({cu[0], cu[1], cu[2], cu[3]}, {cv[0], cv[1], cv[2], cv[3]}, *cell);
    });
}

// Here the corners become metres per second before the interpolation, so that each can go through
// its component's snap for this lead; a run without scales skips that step.
WindUv Run::corners(std::size_t lead, const GridCell& cell) const {
    const CornerIndex k = corner_index(*this, cell);
    const std::size_t at[4] = {k.i00, k.i01, k.i10, k.i11};
    const std::int16_t* lead_u = u.lead(lead);
    const std::int16_t* lead_v = v.lead(lead);
    float cu[4], cv[4];
    for (int i = 0; i < 4; ++i) {
        cu[i] = float(lead_u[at[i]]) * kUnitMs;
        cv[i] = float(lead_v[at[i]]) * kUnitMs;
    }
    if (scales) {
        const LeadScale& s = (*scales)[lead];
        const ComponentScale su = s.u(), sv = s.v();
        for (int i = 0; i < 4; ++i) {
            cu[i] = su.snap(cu[i]);
            cv[i] = sv.snap(cv[i]);
        }
    }
    return {bilinear({cu[0], cu[1], cu[2], cu[3]}, cell), bilinear({cv[0], cv[1], cv[2], cv[3]}, cell)};
}

// The caller has already located the cell, so the time is all that can fail here.
SampleResult<WindUv> Run::sample_stepped(const GridCell& cell, double hours, std::uint32_t step) const {
    auto b = bracket_stepped(hours, step);
    if (!b) return std::unexpected(b.error());
    WindUv out = corners(b->i0, cell);
    if (b->i1 != b->i0 && b->w != 0) {
        const WindUv next = corners(b->i1, cell);
        out.u = out.u + (next.u - out.u) * b->w;
        out.v = out.v + (next.v - out.v) * b->w;
    }
    return out;
}

// The whole lead in metres per second, in the stored order. The scales are not applied, unlike in
// corners.
std::vector<float> Run::u_field(std::size_t lead) const {
    const std::size_t n = std::size_t(grid.points());
    return scaled(u.lead(lead), n, kUnitMs, 0.0f);
}

std::vector<float> Run::v_field(std::size_t lead) const {
    const std::size_t n = std::size_t(grid.points());
    return scaled(v.lead(lead), n, kUnitMs, 0.0f);
}

std::optional<std::vector<float>> Run::msl_field(std::size_t lead) const {
    if (!msl) return std::nullopt;
    const std::size_t n = std::size_t(grid.points());
    std::vector<float> out(n);
    const std::int16_t* from = msl->lead(lead);
    for (std::size_t i = 0; i < n; ++i) out[i] = float(from[i]) + kPressureBase;
    return out;
}

// The run must have pressure: the callers check msl first, as it is dereferenced here without a
// test.
float Run::msl_lead(std::size_t lead, const GridCell& cell) const {
    const CornerIndex k = corner_index(*this, cell);
    const std::int16_t* p = msl->lead(lead);
    return bilinear({float(p[k.i00]) + kPressureBase, float(p[k.i01]) + kPressureBase, float(p[k.i10]) + kPressureBase,
                     float(p[k.i11]) + kPressureBase},
                    cell);
}

SampleResult<std::optional<float>> Run::pressure_at(double lat, double lon, double hours) const {
    // No pressure is an empty answer, not an error, and it comes before the checks, so even a time
    // or place outside the run gets it.
    if (!msl) return std::optional<float>();
    // Pressure is read between the run's own leads, with no step.
    auto b = bracket(hours);
    if (!b) return std::unexpected(b.error());
    auto cell = locate(lat, lon);
    if (!cell) return std::unexpected(cell.error());
    float p = msl_lead(b->i0, *cell);
    if (b->i1 != b->i0 && b->w != 0) {
        const float p1 = msl_lead(b->i1, *cell);
        p = p + (p1 - p) * b->w;
    }
    return std::optional<float>(p);
}

}  // namespace mrv::wind
