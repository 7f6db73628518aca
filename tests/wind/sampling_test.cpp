/*
 * Checks how a wind or pressure reading is taken from a run at a place and a time. A position
 * becomes a cell with row and column fractions, a time becomes a pair of lead indexes with a
 * weight, and sampling mixes the stored corner values by both. Positions and times outside the run
 * are refused with a typed error instead of being clamped. The runs are built with zero values and
 * filled in by hand, so expected results can be worked out from a few numbers.
 */
#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "run_fixture.hpp"
#include "wind/encode.hpp"
#include "wind/lead_fields.hpp"
#include "wind/run.hpp"

namespace mrv::wind {
namespace {

using namespace fixture;

// A run on a grid of the given shape with each lead's values set by hand (stored units).
wind::Run grid_run(LatLonGrid grid, std::vector<std::uint32_t> leads) {
    // Counted before leads is moved into the call below, after which its size can no longer be
    // relied on.
    const std::size_t n = leads.size() * std::size_t(grid.points());
    auto r = check_leads(kCycle, grid, std::move(leads), std::vector<std::int16_t>(n), std::vector<std::int16_t>(n),
                         std::vector<std::int16_t>(n));
    // Throwing is what remains here, because the fatal gtest assertions work only in functions
    // returning void.
    if (!r) throw std::runtime_error(r.error().chain());
    return *r;
}

// 1440 columns of 0.25 degrees make a full circle, so the last column has the first as its
// neighbour. Row 720 lies at 90 - 720 * 0.25 = -90.
const LatLonGrid kGlobal{1440, 721, 90, 0, 0.25, 0.25};
const LatLonGrid kRegional{11, 5, 50, -10, 0.5, 0.5};  // 50..48 N, 10 W..5 W

TEST(Locate, Latitudes) {
    const wind::Run run = grid_run(kGlobal, {0});
    struct Case {
        double lat;
        std::uint32_t row0, row1;
        float frow;
        bool refused;
    };
    // 89.9 lies (90 - 89.9) / 0.25 = 0.4 rows down. At -90 no row follows, so row 720 is used
    // twice. Just above it the fraction is so near 1 that it becomes 1 as a float, while the rows
    // stay 719 and 720. Latitude has no tolerance: even 1e-10 beyond the pole is refused, and so
    // is NaN.
    for (Case c : {Case{90, 0, 1, 0, false}, Case{-90, 720, 720, 0, false}, Case{89.9, 0, 1, 0.4f, false},
                   Case{-89.99999999999, 719, 720, 1, false}, Case{90.0000000001, 0, 0, 0, true},
                   Case{-90.0000001, 0, 0, 0, true}, Case{std::nan(""), 0, 0, 0, true}}) {
        auto cell = run.locate(c.lat, 0);
        if (c.refused) {
            ASSERT_FALSE(cell) << c.lat;
            EXPECT_EQ(cell.error().kind(), SampleError::Kind::BadLatitude);
            continue;
        }
        ASSERT_TRUE(cell) << c.lat;
        EXPECT_EQ(cell->row0, c.row0) << c.lat;
        EXPECT_EQ(cell->row1, c.row1) << c.lat;
        EXPECT_NEAR(cell->frow, c.frow, 1e-4) << c.lat;
    }
    // A latitude inside [-90, 90] but outside a regional grid.
    const wind::Run regional = grid_run(kRegional, {0});
    // The last row of this grid is at 50 - 4 * 0.5 = 48, so 47.9 is a real latitude with no data.
    auto outside = regional.locate(47.9, -8);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().message(), "latitude 47.9 is outside the grid");
}

TEST(Locate, GlobalWrap) {
    const wind::Run run = grid_run(kGlobal, {0});
    // All three are the same meridian. 359.9 / 0.25 = 1439.6 gives column 1439 and fraction 0.6,
    // and the right-hand neighbour wraps round to column 0.
    for (double lon : {-0.1, 359.9, 719.9}) {
        auto cell = run.locate(0, lon);
        ASSERT_TRUE(cell) << lon;
        EXPECT_EQ(cell->col0, 1439u) << lon;
        EXPECT_EQ(cell->col1, 0u) << lon;
        EXPECT_NEAR(cell->fcol, 0.6, 1e-6) << lon;
    }
    // A full turn must land on column 0 with no fraction, not on a column 1440 that would lie past
    // the end of the row.
    auto zero = run.locate(0, 360);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->col0, 0u);
    EXPECT_EQ(zero->col1, 1u);
    EXPECT_EQ(zero->fcol, 0);
    // A global grid that starts at 180 W.
    LatLonGrid west = kGlobal;
    // Columns are counted from the grid's own first longitude: 179.9 + 180 = 359.9 degrees, again
    // column 1439.6.
    west.lo1 = -180;
    auto cell = grid_run(west, {0}).locate(0, 179.9);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->col0, 1439u);
    EXPECT_EQ(cell->col1, 0u);
    auto inf = run.locate(0, INFINITY);
    ASSERT_FALSE(inf);
    EXPECT_EQ(inf.error().message(), "longitude inf is outside the grid");
}

TEST(Locate, RegionalGrid) {
    const wind::Run run = grid_run(kRegional, {0});
    // A grid that does not go round the globe must not wrap. The error carries the longitude as it
    // was asked for.
    auto west = run.locate(49, -10.01);
    ASSERT_FALSE(west);
    EXPECT_EQ(west.error(), SampleError::outside_grid(-10.01));
    EXPECT_EQ(west.error().message(), "longitude -10.01 is outside the grid");
    EXPECT_EQ(west.error().debug(), "OutsideGrid(-10.01)");
    EXPECT_FALSE(run.locate(49, -4.99));
    // Within 1e-9 columns beyond the last column: the last column twice.
    auto edge = run.locate(49, -5 + 0.4e-9);
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->col0, 10u);
    EXPECT_EQ(edge->col1, 10u);
    EXPECT_EQ(edge->fcol, 0);
    // (50 - 49.25) / 0.5 = 1.5 rows and (-7.25 + 10) / 0.5 = 5.5 columns.
    auto inside = run.locate(49.25, -7.25);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->row0, 1u);
    EXPECT_EQ(inside->row1, 2u);
    EXPECT_FLOAT_EQ(inside->frow, 0.5f);
    EXPECT_EQ(inside->col0, 5u);
    EXPECT_FLOAT_EQ(inside->fcol, 0.5f);
}

// Hourly to 120 h, then every 3 h, 209 leads in all. Up to 120 the index equals the hour; beyond
// that it is 120 + (h - 120) / 3, so 384 h has index 208.
std::vector<std::uint32_t> gfs_leads() {
    std::vector<std::uint32_t> leads;
    for (std::uint32_t h = 0; h <= 120; ++h) leads.push_back(h);
    for (std::uint32_t h = 123; h <= 384; h += 3) leads.push_back(h);
    return leads;
}

TEST(Bracket, Times) {
    const wind::Run run = grid_run(LatLonGrid{2, 1, 0, 0, 1, 1}, gfs_leads());
    struct Case {
        double hours;
        std::uint32_t i0, i1;
        float w;
    };
    // A time exactly on a lead pairs it with the next one at weight 0, except at the last lead,
    // which is paired with itself. 383 h lies 2 of the 3 hours from 381 h (index 207) to 384 h.
    // The weight thus follows the real gap between leads, not a fixed hour.
    for (Case c : {Case{121.5, 120, 121, 0.5f}, Case{0, 0, 1, 0}, Case{7, 7, 8, 0}, Case{384, 208, 208, 0},
                   Case{383, 207, 208, 2.0f / 3}}) {
        auto b = run.bracket(c.hours);
        ASSERT_TRUE(b) << c.hours;
        EXPECT_EQ(b->i0, c.i0) << c.hours;
        EXPECT_EQ(b->i1, c.i1) << c.hours;
        EXPECT_FLOAT_EQ(b->w, c.w) << c.hours;
    }
    auto before = run.bracket(-0.5);
    ASSERT_FALSE(before);
    EXPECT_EQ(before.error().message(), "-0.500 h after the cycle is before the first lead (0 h)");
    EXPECT_EQ(before.error().debug(), "BeforeFirstLead(-0.5, 0)");
    auto after = run.bracket(384.25);
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error().message(), "384.250 h after the cycle is after the last lead (384 h)");
    // NaN compares false with everything, so range checks written the wrong way round would let it
    // through; it has to end as a refusal.
    EXPECT_EQ(run.bracket(std::nan("")).error().kind(), SampleError::Kind::BeforeFirstLead);
}

TEST(BracketStepped, GameSchedule) {
    const wind::Run run = grid_run(LatLonGrid{2, 1, 0, 0, 1, 1}, gfs_leads());
    // With step 3 the hourly leads 49 and 50 are skipped: 50.5 h falls between 48 and 51, weight
    // 2.5 / 3.
    auto b = run.bracket_stepped(50.5, 3);
    ASSERT_TRUE(b);
    EXPECT_EQ(run.leads[b->i0], 48u);
    EXPECT_EQ(run.leads[b->i1], 51u);
    EXPECT_NEAR(b->w, 0.8333333, 1e-6);
    auto exact = run.bracket_stepped(48, 3);
    ASSERT_TRUE(exact);
    // On a step the same lead is returned twice, unlike the plain bracket, which would name the
    // next lead with weight 0.
    EXPECT_EQ(exact->i0, exact->i1);
    EXPECT_EQ(exact->w, 0);
    auto hourly = run.bracket_stepped(50.5, 1);
    ASSERT_TRUE(hourly);
    EXPECT_EQ(run.leads[hourly->i0], 50u);
    auto after = run.bracket_stepped(385, 3);
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error().message(), "385.000 h after the cycle is after the last lead (384 h)");
    // A step that misses the leads falls back to the plain bracket: 6-hourly leads, step 4.
    const wind::Run six = grid_run(LatLonGrid{2, 1, 0, 0, 1, 1}, {0, 6, 12});
    // Step 4 would ask for 8 and 12 h with weight 0.25. The plain bracket takes 6 and 12 h
    // instead, so the weight is 3 / 6 = 0.5.
    auto fallback = six.bracket_stepped(9, 4);  // e = 8 is no lead
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->i0, 1u);
    EXPECT_FLOAT_EQ(fallback->w, 0.5f);
    auto last = six.bracket_stepped(12, 6);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->i0, 2u);
    EXPECT_EQ(last->i1, 2u);
}

TEST(LeadIndex, FoundOrWhereItWouldGo) {
    const wind::Run run = grid_run(LatLonGrid{2, 1, 0, 0, 1, 1}, {0, 3, 6});
    EXPECT_TRUE(run.lead_index(3).found);
    EXPECT_EQ(run.lead_index(3).index, 1u);
    EXPECT_FALSE(run.lead_index(4).found);
    // When nothing is found the index is the place for inserting, so found must be looked at
    // before the index is used. For 7 h it is 3, one past the last lead.
    EXPECT_EQ(run.lead_index(4).index, 2u);
    EXPECT_EQ(run.lead_index(7).index, 3u);
}

// A regional run with leads 0 and 6: u = 100 units (1 kt) at lead 0 and 300 at lead 6 everywhere,
// except corner (0, 0) whose v is 200 at lead 0.
wind::Run two_lead_run() {
    wind::Run run = grid_run(LatLonGrid{2, 2, 10, 0, 1, 1}, {0, 6});
    // Four points per lead: indexes 0 to 3 belong to lead 0 and 4 to 7 to lead 6. The pressures
    // stand for 101000 and 102000 Pa, being stored as the difference from 100000.
    for (std::size_t i = 0; i < 4; ++i) {
        run.u[i] = 100;
        run.u[4 + i] = 300;
        (*run.msl)[i] = 1000;
        (*run.msl)[4 + i] = 2000;
    }
    run.v[0] = 200;
    return run;
}

TEST(Sample, SpaceAndTime) {
    const wind::Run run = two_lead_run();
    auto at_corner = run.sample(10, 0, *run.bracket(0));
    ASSERT_TRUE(at_corner);
    EXPECT_FLOAT_EQ(at_corner->u, 100 * kUnitMs);
    EXPECT_FLOAT_EQ(at_corner->v, 200 * kUnitMs);
    EXPECT_FLOAT_EQ(at_corner->speed, std::sqrt(5.0f) * 100 * kUnitMs);
    // Middle of the cell at lead 0: v is a quarter of 200; the mean speed averages the corners' speeds.
    auto middle = run.sample(9.5, 0.5, *run.bracket(0));
    ASSERT_TRUE(middle);
    EXPECT_FLOAT_EQ(middle->v, 50 * kUnitMs);
    EXPECT_FLOAT_EQ(middle->mean_speed, (std::sqrt(50000.0f) + 300) / 4 * kUnitMs);
    // Mixing vectors of different directions shortens them: here the speed is about 112 units,
    // while the mean of the corner speeds is about 131.
    EXPECT_LT(middle->speed, middle->mean_speed);
    // Between the leads, a third of the way.
    auto between = run.sample(9, 1, *run.bracket(2));
    ASSERT_TRUE(between);
    EXPECT_FLOAT_EQ(between->u, (100 + (300 - 100) / 3.0f) * kUnitMs);
    // Exactly at the last lead: the last lead's values.
    auto last = run.sample(9, 1, *run.bracket(6));
    ASSERT_TRUE(last);
    EXPECT_FLOAT_EQ(last->u, 300 * kUnitMs);
    auto outside = run.sample(10, 3, *run.bracket(0));
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().kind(), SampleError::Kind::OutsideGrid);
}

TEST(Sample, WindWithoutTheMeanSpeedAgreesToTheBit) {
    const wind::Run run = two_lead_run();
    struct Case {
        double lat, lon, hours;
    };
    // Compares bits instead of values, since an ordinary comparison would treat -0 and +0 as
    // equal. The points cover a corner, the middle of a cell, one lead and two leads.
    for (Case c : {Case{10, 0, 0}, Case{9.5, 0.5, 0}, Case{9, 1, 2}, Case{9.3, 0.7, 5.5}, Case{9, 1, 6}}) {
        auto full = run.sample(c.lat, c.lon, *run.bracket(c.hours));
        auto wind = run.sample_wind(c.lat, c.lon, *run.bracket(c.hours));
        ASSERT_TRUE(full && wind);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(wind->u), std::bit_cast<std::uint32_t>(full->u));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(wind->v), std::bit_cast<std::uint32_t>(full->v));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(wind->speed), std::bit_cast<std::uint32_t>(full->speed));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(wind->direction), std::bit_cast<std::uint32_t>(full->direction));
        // The shorter path leaves the mean speed at 0, so a caller must not read it as a calm.
        EXPECT_EQ(wind->mean_speed, 0.0f);
    }
    EXPECT_FALSE(run.sample_wind(10, 3, *run.bracket(0)));
}

// One reader's cache, asked in an order that keeps and changes its cell and its leads (one
// lead, two, one again), gives what each reading without it gives, to the bit.
TEST(Sample, WindThroughACellCacheAgreesToTheBit) {
    const wind::Run run = two_lead_run();
    struct Case {
        double lat, lon, hours;
    };
    // Lat 9 and lon 1 lie on the last row and column, so those points use a different cell from
    // the inner ones. The hours move from lead 0 alone to both leads, back, and to lead 6 alone;
    // corners kept from the wrong cell or lead would show up as different bits.
    const Case cases[] = {{9.5, 0.5, 0}, {9.4, 0.6, 0},   {9.4, 0.6, 2}, {9.3, 0.7, 2}, {9.3, 0.7, 0},
                          {9, 1, 6},     {9.3, 0.7, 5.5}, {10, 0, 0},    {9, 0, 0},     {9.5, 0.5, 2}};
    wind::CellCorners cache;
    for (const Case& c : cases) {
        auto plain = run.sample_wind(c.lat, c.lon, *run.bracket(c.hours));
        auto cached = run.sample_wind(c.lat, c.lon, *run.bracket(c.hours), cache);
        ASSERT_TRUE(plain && cached);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(cached->u), std::bit_cast<std::uint32_t>(plain->u)) << c.lat;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(cached->v), std::bit_cast<std::uint32_t>(plain->v)) << c.lat;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(cached->speed), std::bit_cast<std::uint32_t>(plain->speed)) << c.lat;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(cached->direction), std::bit_cast<std::uint32_t>(plain->direction))
            << c.lat;
    }
    // The cache is already filled at this point, but a position outside the grid must still be
    // refused and not answered from it.
    EXPECT_FALSE(run.sample_wind(10, 3, *run.bracket(0), cache));
}

TEST(Sample, Directions) {
    struct Case {
        std::int16_t u, v;
        float direction;
    };
    // The direction is where the wind comes from, clockwise from north: a positive u blows towards
    // the east and so reads 270. A calm reads 0.
    for (Case c : {Case{0, 0, 0}, Case{0, -100, 0}, Case{100, 0, 270}, Case{0, 100, 180}, Case{-100, 0, 90},
                   Case{100, 100, 225}}) {
        wind::Run run = grid_run(LatLonGrid{2, 1, 0, 0, 1, 1}, {0});
        std::fill(run.u.begin(), run.u.end(), c.u);
        std::fill(run.v.begin(), run.v.end(), c.v);
        auto s = run.sample(0, 0.5, *run.bracket(0));
        ASSERT_TRUE(s);
        EXPECT_NEAR(s->direction, c.direction, 1e-4) << c.u << "," << c.v;
        EXPECT_GE(s->direction, 0);
        // -0 would pass the check for at least 0 above, so the sign bit needs its own check.
        EXPECT_FALSE(std::signbit(s->direction)) << c.u << "," << c.v;  // +0 for a wind from due north
        EXPECT_LT(s->direction, 360);
    }
}

TEST(Corners, SnappedToTheLeadScale) {
    std::vector<LeadFields> fields;
    LeadFields e{field("UGRD", 0, {-10, 20, 0.3f, 0.5f, 7, 7}), field("VGRD", 0, {1, 1, 1, 1, 1, 1}), {}};
    fields.push_back(std::move(e));
    const wind::Run run = *wind::Run::from_fields(kCycle, std::move(fields));  // u step 0.32 from -10
    auto cell = run.locate(10, 2);
    ASSERT_TRUE(cell);
    const WindUv uv = run.corners(0, *cell);
    const ComponentScale su = (*run.scales)[0].u();
    // Lat 10, lon 2 is row 0, column 2, the point given as 0.3 m/s. It is stored as 58 units,
    // about 0.2984 m/s. Measured from -10 in steps of 0.32, both lie close to 32.2 steps, so they
    // snap to the same level.
    EXPECT_FLOAT_EQ(uv.u, su.snap(float(run.u[2]) * kUnitMs));
    EXPECT_FLOAT_EQ(uv.u, su.snap(0.3f));  // the stored value keeps the file value's level
    // Stored in units, 1 m/s is 194, about 0.998 m/s; snapping brings back the 1 exactly, which
    // the stored value alone would not.
    EXPECT_FLOAT_EQ(uv.v, 1);
    auto stepped = run.sample_stepped(*cell, 0, 3);
    ASSERT_TRUE(stepped);
    EXPECT_FLOAT_EQ(stepped->u, uv.u);
    // Without scales the corners are the stored values.
    wind::Run plain = run;
    plain.scales.reset();
    EXPECT_FLOAT_EQ(plain.corners(0, *cell).u, float(run.u[2]) * kUnitMs);
}

TEST(Fields, WholeLeads) {
    const wind::Run run = two_lead_run();
    // The argument is the lead's index, not its hour: index 1 is the lead at 6 h.
    EXPECT_EQ(run.u_field(1), std::vector<float>(4, 300 * kUnitMs));
    EXPECT_EQ(run.v_field(0)[0], 200 * kUnitMs);
    EXPECT_EQ(*run.msl_field(1), std::vector<float>(4, 102000));
    wind::Run without = run;
    without.msl.reset();
    EXPECT_FALSE(without.msl_field(0));
}

TEST(PressureAt, InterpolatedOrNone) {
    const wind::Run run = two_lead_run();
    auto p = run.pressure_at(9.5, 0.5, 3);
    ASSERT_TRUE(p);
    ASSERT_TRUE(*p);
    // 3 h is halfway between 101000 and 102000 Pa.
    EXPECT_FLOAT_EQ(**p, 101500);
    auto late = run.pressure_at(9.5, 0.5, 7);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().kind(), SampleError::Kind::AfterLastLead);
    wind::Run without = run;
    without.msl.reset();
    // The result has two layers: an error for a bad place or time, and an empty value for a run
    // without pressure. Hour 99 is far beyond the last lead, yet there is no error, so the missing
    // pressure is decided before the time is looked at.
    auto none = without.pressure_at(9.5, 0.5, 99);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST(Pressure, MissingReadsBackAsTheBase) {
    auto f = leads({0});
    f[0].msl->values = {std::nanf(""), 101325, 50000, 100000, 100000, 100000};
    const wind::Run run = *wind::Run::from_fields(kCycle, std::move(f));
    const auto p = *run.msl_field(0);
    EXPECT_EQ(p[0], 100000);
    EXPECT_EQ(p[1], 101325);
    // 50000 Pa would need -50000, which does not fit in 16 bits, so it stops at -32767. The NaN is
    // stored as 0 and can't be told apart from a true 100000 Pa.
    EXPECT_EQ(p[2], 100000 - 32767);
}

}  // namespace
}  // namespace mrv::wind
