/*
 * Tests how decoded values and section metadata become a north-up field, and how lead times and
 * parameter names are derived. No message bytes are involved: grid3x2 fills a GribSections that
 * build_field accepts, each test changes the members it is about, and the result or the exact
 * error is compared.
 */
#include "grib/field.hpp"

#include <gtest/gtest.h>

namespace mrv::grib {
namespace {

using namespace std::chrono;

const UtcTime kCycle = sys_days(year(2026) / 9 / 10) + hours(6);

// A 3 x 2 grid from 10 N to 9 N, 1 degree, scanning from the north.
GribSections grid3x2(std::uint8_t scan_mode = 0) {
    // The members must agree with each other, since build_field compares them: la1 - (nj - 1) * dj
    // = 10 - 1 = 9 is la2, and ni * nj = 6 is the number of values that six returns.
    GribSections s;
    s.reference_time = kCycle;
    s.ni = 3, s.nj = 2;
    s.la1 = 10, s.la2 = 9, s.lo1 = 0, s.lo2 = 2, s.di = 1, s.dj = 1;
    s.scan_mode = scan_mode;
    s.discipline = 0, s.category = 2, s.number = 2;
    s.time_unit = 1, s.forecast_time = 6;
    return s;
}

// The values all differ, so a swapped row or column shows.
std::vector<float> six() { return {1, 2, 3, 4, 5, 6}; }

TEST(BuildField, ScanModes) {
    struct Case {
        std::uint8_t mode;
        const char* error;
    };
    // Each of the bits 0x80, 0x20 and 0x10 is enough for a refusal, also beside 0x40 as in 0xc0,
    // while the low four bits are ignored. 0x40 alone is missing here because it needs la1 and la2
    // exchanged; the next test covers it.
    for (Case c : {Case{0x80, "scan mode 0x80 is not supported (only row-major, west to east)"},
                   Case{0x20, "scan mode 0x20 is not supported (only row-major, west to east)"},
                   Case{0x10, "scan mode 0x10 is not supported (only row-major, west to east)"},
                   Case{0xc0, "scan mode 0xc0 is not supported (only row-major, west to east)"}, Case{0x00, nullptr},
                   Case{0x0f, nullptr}}) {
        auto f = build_field(grid3x2(c.mode), six(), false);
        if (c.error) {
            ASSERT_FALSE(f);
            EXPECT_EQ(f.error().chain(), c.error);
        } else {
            EXPECT_TRUE(f) << f.error().chain();
        }
    }
}

TEST(BuildField, SouthToNorthComesOutNorthUp) {
    GribSections s = grid3x2(0x40);
    s.la1 = 9, s.la2 = 10;
    auto f = build_field(s, six(), false);
    ASSERT_TRUE(f) << f.error().chain();
    // The message's first row, 1 2 3, lies at 9 N and so comes out last. la1 moves to the north
    // end with the rows and dj stays positive.
    EXPECT_EQ(f->values, (std::vector<float>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(f->la1, 10);
    EXPECT_EQ(f->dj, 1);
}

TEST(BuildField, GridChecks) {
    struct Case {
        const char* what;
        GribSections sections;
        std::size_t values;
        const char* error;
    };
    GribSections big = grid3x2();
    big.ni = 65536, big.nj = 65536;  // 2^32 points: 0 in 32 bits
    GribSections zero_di = grid3x2();
    zero_di.di = 0;
    GribSections nan_dj = grid3x2();
    // NaN compares unequal to 0, so a plain test for zero would let it through.
    nan_dj.dj = std::nan("");
    GribSections la2_off = grid3x2();
    // The expected la2 is 9. This one is 0.000002 off and refused, the next 0.0000005 off and
    // accepted, so the tolerance lies between the two.
    la2_off.la2 = 8.999998;
    GribSections la2_near = grid3x2();
    la2_near.la2 = 8.9999995;
    GribSections north_off = grid3x2(0x40);  // la1 is the south end: 10 + 1 is not 9
    // The overflow case passes 0 values on purpose: a point count wrapped to 0 in 32 bits would
    // match them and the grid would be accepted.
    for (const Case& c :
         {Case{"count", grid3x2(), 5, "5 values for a 3 x 2 grid"},
          Case{"overflow", big, 0, "0 values for a 65536 x 65536 grid"},
          Case{"zero di", zero_di, 6, "zero grid increments"}, Case{"nan dj", nan_dj, 6, "zero grid increments"},
          Case{"la2 off", la2_off, 6, "la1, la2, dj and nj disagree: la1 10 la2 8.999998 dj 1 nj 2"},
          Case{"la2 near", la2_near, 6, nullptr},
          Case{"northwards off", north_off, 6, "la1, la2, dj and nj disagree: la1 10 la2 9 dj 1 nj 2"}}) {
        auto f = build_field(c.sections, std::vector<float>(c.values, 1.0f), false);
        if (c.error) {
            ASSERT_FALSE(f) << c.what;
            EXPECT_EQ(f.error().chain(), c.error) << c.what;
        } else {
            EXPECT_TRUE(f) << c.what << ": " << f.error().chain();
        }
    }
}

TEST(BuildField, LongitudeOfTheFirstColumn) {
    struct Case {
        double lo1, expected;
    };
    // Longitudes are brought into -180 up to but not including 180 by whole turns: 540 - 360 = 180
    // becomes -180, and -190 + 360 = 170. The inputs are exact in binary, so EXPECT_EQ can compare
    // them.
    for (Case c : {Case{0, 0}, Case{359.75, -0.25}, Case{180, -180}, Case{-180, -180}, Case{179.75, 179.75},
                   Case{540, -180}, Case{-190, 170}, Case{720.5, 0.5}}) {
        GribSections s = grid3x2();
        s.lo1 = c.lo1;
        auto f = build_field(s, six(), false);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->lo1, c.expected) << c.lo1;
    }
}

TEST(BuildField, NamesTimesAndFlags) {
    GribSections s = grid3x2();
    s.centre = 7, s.surface = 103, s.level = 10, s.data_template = 3;
    auto f = build_field(s, six(), true);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name, "UGRD");
    EXPECT_EQ(f->reference_time, kCycle);
    EXPECT_EQ(f->lead, hours(6));
    EXPECT_EQ(f->valid_time, kCycle + hours(6));
    EXPECT_TRUE(f->fallback);
    EXPECT_EQ(f->level, 10.0);
    EXPECT_EQ(f->data_template, 3);
    EXPECT_EQ(f->values, six());
}

TEST(BuildField, ValidTimeBeyondTheYear9999IsRefused) {
    GribSections s = grid3x2();
    // Unit 12 is 12 hours, so the lead is 4294967295 * 43200 s, which needs 64-bit arithmetic to
    // reach the range check unwrapped.
    s.time_unit = 12, s.forecast_time = 0xffffffffu;
    auto f = build_field(s, six(), false);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "a lead of 185542587144000 s puts the valid time beyond the year 9999");
}

TEST(LeadOf, TimeUnits) {
    struct Case {
        std::uint8_t unit;
        std::int64_t seconds;  // -1: refused
    };
    // Months (3) and years (4) have no fixed length in seconds and are refused, as are the unit
    // codes 9, 14 and 255.
    for (Case c :
         {Case{0, 7 * 60}, Case{1, 7 * 3600}, Case{2, 7 * 86400}, Case{10, 7 * 10800}, Case{11, 7 * 21600},
          Case{12, 7 * 43200}, Case{13, 7}, Case{3, -1}, Case{4, -1}, Case{9, -1}, Case{14, -1}, Case{255, -1}}) {
        GribSections s = grid3x2();
        s.time_unit = c.unit, s.forecast_time = 7;
        auto lead = lead_of(s);
        if (c.seconds < 0) {
            ASSERT_FALSE(lead);
            EXPECT_EQ(lead.error().chain(), fmt::format("unsupported time unit {} (code table 4.4)", c.unit));
        } else {
            ASSERT_TRUE(lead);
            EXPECT_EQ(lead->count(), c.seconds) << int(c.unit);
        }
    }
}

TEST(LeadOf, EndOfPeriodWinsOverForecastTime) {
    GribSections s = grid3x2();
    s.time_unit = 3;  // would be refused
    s.forecast_time = 99;
    s.period_end = kCycle + hours(6);
    EXPECT_EQ(lead_of(s).value(), hours(6));
    // A period that ends before the reference time gives a negative lead, not an error.
    s.period_end = kCycle - hours(1);
    EXPECT_EQ(lead_of(s).value(), hours(-1));
}

TEST(ParameterName, Table) {
    struct Case {
        int d, c, n;
        const char* name;
    };
    // Two numbers, 36 and 195, share the name CSNOW. A triple without a name comes back as its
    // numbers joined by dots, and 1.2.2 shows that the discipline counts: only under discipline 0
    // is 2, 2 UGRD.
    for (Case c : {Case{0, 0, 0, "TMP"}, Case{0, 1, 1, "RH"}, Case{0, 1, 7, "PRATE"}, Case{0, 1, 36, "CSNOW"},
                   Case{0, 1, 195, "CSNOW"}, Case{0, 2, 2, "UGRD"}, Case{0, 2, 3, "VGRD"}, Case{0, 2, 22, "GUST"},
                   Case{0, 3, 0, "PRES"}, Case{0, 3, 1, "PRMSL"}, Case{0, 6, 1, "TCDC"}, Case{0, 19, 1, "0.19.1"},
                   Case{10, 0, 3, "10.0.3"}, Case{1, 2, 2, "1.2.2"}, Case{0, 2, 4, "0.2.4"}, Case{0, 4, 0, "0.4.0"}}) {
        EXPECT_EQ(parameter_name(std::uint8_t(c.d), std::uint8_t(c.c), std::uint8_t(c.n)), c.name);
    }
}

}  // namespace
}  // namespace mrv::grib
