/*
 * Checks how the header of a GRIB2 message is read: which broken messages read_sections turns
 * away, with the exact text of each refusal, and which values it returns for good ones. Good
 * messages are written by ecCodes through the fixture, then spoiled in one of two ways: bytes are
 * overwritten in place, or the message is split into sections, changed and joined again, which
 * renews its total length. The fixed offsets rest on the layout of small_message, 203 bytes with
 * section 1 at byte 16 and section 3 at byte 37, so a change to the default recipe can shift them.
 */
#include "grib/sections.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "message_parts.hpp"

namespace mrv::grib {
namespace {

using fixture::ByteList;
using fixture::MessageParts;

// One refused message. It is held as a function, so the message is built inside the running test
// and not while the cases are being registered. The error is compared whole with the error chain,
// so any change of wording in the reader has to be made here too.
struct Refusal {
    const char* what;
    std::function<ByteList()> message;
    const char* error;
};

// Since join writes the new total length into section 0, a shortened or dropped section is not
// refused early as a truncated message; the reader gets as far as the check that the case is
// about. Use this for changes of size, and patch the bytes directly when the lengths themselves
// are to be wrong.
ByteList with_parts(const std::function<void(MessageParts&)>& change) {
    MessageParts parts = MessageParts::split(fixture::small_message());
    change(parts);
    return parts.join();
}

// Setting the end of a period makes the writer choose product template 4.8, whose section 4 goes
// on past the 34 octets of the plain template with that end time.
ByteList template_4_8() {
    return fixture::small_message([](grib_writer::MessageRecipe& s) { s.period_end = {{2026, 9, 10, 12, 0, 0}}; });
}

// GoogleTest finds this by the type's namespace and uses it to name the parameter in its output;
// without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class ReadSectionsRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(ReadSectionsRefuses, WithItsMessage) {
    ByteList bytes = GetParam().message();
    auto r = read_sections(bytes);
    ASSERT_FALSE(r) << GetParam().what;
    EXPECT_EQ(r.error().chain(), GetParam().error);
}

// The cases follow the order of the message: the indicator and total length first, then each
// section too short or with a bad value, and last each section left out. Most of the short lengths
// are one octet less than the reader needs, such as 20 for the 21 octets of section 1 or 71 for
// the 72 of template 3.0, so they pin the exact boundary.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSectionsRefuses,
    ::testing::Values(
        Refusal{"15 bytes", [] { return ByteList{'G', 'R', 'I', 'B', 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 15}; },
                "not a GRIB message"},
        Refusal{"no GRIB",
                [] {
                    auto m = fixture::small_message();
                    m[3] = 'X';
                    return m;
                },
                "not a GRIB message"},
        Refusal{"edition 1", [] { return *grib_writer::sample_message("GRIB1"); }, "GRIB edition 1 is not supported"},
        Refusal{"one byte short",
                [] {
                    auto m = fixture::small_message();
                    // The length in section 0 still says 203, so the data is now one byte less
                    // than declared.
                    m.pop_back();
                    return m;
                },
                "truncated message: declares 203 bytes, have 202"},
        Refusal{"20 bytes",
                [] {
                    ByteList m = fixture::small_message();
                    m.resize(20);
                    // The declared length has to shrink with the data, or the message would be
                    // refused as truncated. What is left after the 16 octets of section 0 is 4
                    // bytes, too few for a section's length and number.
                    fixture::put64(m, 8, 20);
                    return m;
                },
                "no identification section"},
        Refusal{"length 4",
                [] {
                    auto m = fixture::small_message();
                    // A section starts with a four-byte length and a one-byte number, so no length
                    // below 5 can be true. A reader that accepted smaller ones could step into the
                    // middle of a header, or stand still on a length of 0.
                    fixture::put32(m, 16, 4);
                    return m;
                },
                "section 1 at byte 16 has an impossible length 4"},
        Refusal{"length past the end",
                [] {
                    auto m = fixture::small_message();
                    // Byte 37 is where section 3 starts: 16 octets of section 0 plus 21 of section
                    // 1. Added to 37 in 32 bits, this length would wrap round to 36 and seem to
                    // lie inside the message, so the check must not overflow.
                    fixture::put32(m, 37, 0xffffffffu);
                    return m;
                },
                "section 3 at byte 37 has an impossible length 4294967295"},
        Refusal{"total length of 2^64 - 1",
                [] {
                    auto m = fixture::small_message();
                    // The largest value the field can hold: adding anything to it would wrap, and
                    // the refusal must still print it in full as an unsigned number.
                    fixture::put64(m, 8, ~0ull);
                    return m;
                },
                "truncated message: declares 18446744073709551615 bytes, have 203"},
        Refusal{"identification of 20", [] { return with_parts([](MessageParts& p) { p.shorten(1, 20); }); },
                "identification section too short (20 bytes)"},
        Refusal{"bad reference time",
                [] {
                    auto m = fixture::small_message();
                    // Octet 15 of section 1 is the month; the year takes the two octets before it.
                    // The rest of the time stays valid, so the month alone causes the refusal.
                    m[16 + 14] = 13;
                    return m;
                },
                "the reference time: bad time 2026-13-10 06:00:00"},
        Refusal{"grid of 13", [] { return with_parts([](MessageParts& p) { p.shorten(3, 13); }); },
                "grid definition section too short (13 bytes)"},
        Refusal{"gaussian grid", [] { return *grib_writer::sample_message("regular_gg_sfc_grib2"); },
                "grid definition template 3.40 is not supported (only 3.0, regular latitude-longitude)"},
        Refusal{"reduced latitude-longitude grid", [] { return *grib_writer::sample_message("reduced_ll_sfc_grib2"); },
                "a reduced grid (rows of differing lengths) is not supported (only regular latitude-longitude)"},
        Refusal{"list of points per row", [] { return with_parts([](MessageParts& p) { p.section(3)[10] = 2; }); },
                "a reduced grid (rows of differing lengths) is not supported (only regular latitude-longitude)"},
        Refusal{"template 3.0 of 71", [] { return with_parts([](MessageParts& p) { p.shorten(3, 71); }); },
                "template 3.0 section too short (71 bytes)"},
        Refusal{"product of 33", [] { return with_parts([](MessageParts& p) { p.shorten(4, 33); }); },
                "product definition section too short (33 bytes)"},
        Refusal{"template 4.8 of 40",
                [] {
                    auto parts = MessageParts::split(template_4_8());
                    // The end of the period takes seven octets from index 34, so the section must
                    // hold at least 41; at 40 its seconds are cut off.
                    parts.shorten(4, 40);
                    return parts.join();
                },
                "template 4.8 section too short (40 bytes)"},
        Refusal{"bad end of period",
                [] {
                    auto parts = MessageParts::split(template_4_8());
                    // The year takes indexes 34 and 35, then month, day and hour follow at 36, 37
                    // and 38. An hour of 24 is refused, not carried over to the next day.
                    parts.section(4)[34 + 4] = 24;  // hour
                    return parts.join();
                },
                "the end of the period: bad time 2026-09-10 24:00:00"},
        Refusal{"data representation of 10", [] { return with_parts([](MessageParts& p) { p.shorten(5, 10); }); },
                "data representation section too short"},
        Refusal{"simple packing of 20", [] { return with_parts([](MessageParts& p) { p.shorten(5, 20); }); },
                "data representation section too short"},
        Refusal{"bitmap of 5", [] { return with_parts([](MessageParts& p) { p.shorten(6, 5); }); },
                "bitmap section too short"},
        Refusal{"no section 1", [] { return with_parts([](MessageParts& p) { p.drop(1); }); },
                "no identification section"},
        Refusal{"no section 3", [] { return with_parts([](MessageParts& p) { p.drop(3); }); },
                "no grid definition section"},
        Refusal{"no section 4", [] { return with_parts([](MessageParts& p) { p.drop(4); }); },
                "no product definition section"},
        Refusal{"no section 5", [] { return with_parts([](MessageParts& p) { p.drop(5); }); },
                "no data representation section"},
        Refusal{"no section 6", [] { return with_parts([](MessageParts& p) { p.drop(6); }); }, "no bitmap section"}));

// The recipe's values differ from one another where they could be mixed up, such as ni and nj or
// di and dj, so a field read from the wrong octets shows. The time unit and forecast time are
// expected just as written, with no conversion to hours.
TEST(ReadSections, ReadsTheHeaderOfAWrittenMessage) {
    ByteList m = fixture::small_message([](grib_writer::MessageRecipe& s) {
        s.centre = 98;
        s.discipline = 0, s.category = 3, s.number = 1;
        s.ni = 5, s.nj = 4, s.la1 = 60, s.lo1 = 350.5, s.di = 0.5, s.dj = 0.25;
        s.time_unit = 11, s.forecast_time = 3;
        // A surface with no value of its own: the level must come back empty, not as zero.
        s.surface = 101, s.level_value.reset();
        s.values = grib_writer::wavy_values(5, 4, 1);
    });
    auto s = read_sections(m);
    ASSERT_TRUE(s) << s.error().chain();
    EXPECT_EQ(s->total_length, m.size());
    EXPECT_EQ(s->centre, 98);
    EXPECT_EQ(s->reference_time, std::chrono::sys_days(std::chrono::year(2026) / 9 / 10) + std::chrono::hours(6));
    EXPECT_EQ(s->ni, 5u);
    EXPECT_EQ(s->nj, 4u);
    EXPECT_EQ(s->grid_points, 20u);
    EXPECT_EQ(s->la1, 60);
    EXPECT_EQ(s->lo1, 350.5);
    // The last point follows from the first and the steps: 60 - 3 x 0.25 = 59.25 going south, and
    // 350.5 + 4 x 0.5 = 352.5 going east.
    EXPECT_EQ(s->la2, 59.25);
    EXPECT_EQ(s->lo2, 352.5);
    EXPECT_EQ(s->di, 0.5);
    EXPECT_EQ(s->dj, 0.25);
    EXPECT_EQ(s->category, 3);
    EXPECT_EQ(s->number, 1);
    EXPECT_EQ(s->time_unit, 11);
    EXPECT_EQ(s->forecast_time, 3u);
    EXPECT_EQ(s->surface, 101);
    EXPECT_FALSE(s->level);
    EXPECT_EQ(s->values_count, 20u);
    EXPECT_EQ(s->bitmap, 255);
    EXPECT_FALSE(s->period_end);
}

TEST(ReadSections, TrailingBytesAndAMissingEndAreRead) {
    ByteList m = fixture::small_message();
    ByteList longer = m;
    // Section 0 still declares 203 bytes while 210 are given. Data longer than declared is
    // accepted, even when what follows looks like the start of another message.
    longer.insert(longer.end(), {'G', 'R', 'I', 'B', 1, 2, 3});
    EXPECT_TRUE(read_sections(longer));
    // Without "7777", the last section ending less than five bytes before the end of the data.
    auto parts = MessageParts::split(m);
    parts.end = false;
    ByteList open = parts.join();
    // These four zeros come after join, so they are not in the declared length: 199 bytes
    // declared, 203 given. They are too few for a section header and must not be taken for one.
    open.insert(open.end(), {0, 0, 0, 0});
    ASSERT_TRUE(read_sections(open)) << read_sections(open).error().chain();
}

TEST(ReadSections, OnlyTheFirstOfEachSectionIsReadAndNothingAfterTheData) {
    auto parts = MessageParts::split(fixture::small_message());
    // A second grid, product, data representation and bitmap section, all broken, then garbage.
    std::vector<ByteList> second;
    for (int n : {3, 4, 5, 6}) {
        ByteList s = parts.section(n);
        // The first five bytes, length and number, are kept so that the reader can still step over
        // the copy. All the rest becomes 0xff, so a value taken from the copy would differ, for
        // example a scan mode of 255 instead of 0.
        std::fill(s.begin() + 5, s.end(), 0xff);
        second.push_back(s);
    }
    // It claims a length of 1, which is impossible, so the message would be refused if the reader
    // went on past section 7.
    ByteList garbage{0, 0, 0, 1, 9};
    // The copies go in before section 7, where the reader still has to pass them. They are
    // gathered in a vector of their own because insert may not take its range from the vector it
    // changes, and the iterator must be used before push_back, which can invalidate it.
    auto at7 = parts.sections.begin() + std::ptrdiff_t(parts.find(7));
    parts.sections.insert(at7, second.begin(), second.end());
    parts.sections.push_back(garbage);
    auto s = read_sections(parts.join());
    ASSERT_TRUE(s) << s.error().chain();
    EXPECT_EQ(s->ni, 4u);
    EXPECT_EQ(s->scan_mode, 0);
    EXPECT_EQ(s->number, 2);
    EXPECT_EQ(s->bitmap, 255);
}

// The unit of the angles is the basic angle divided by its subdivisions, 1 / 1000 giving 1e-3
// degrees. If the basic angle is 0 or all ones, or the subdivisions are 0, the unit falls back to
// a millionth of a degree.
TEST(ReadSections, AngleUnits) {
    struct Case {
        std::uint32_t basic, subdivisions;
        double unit;
    };
    for (Case c : {Case{0, 0xffffffffu, 1e-6}, Case{1, 1000000, 1e-6}, Case{0xffffffffu, 5, 1e-6}, Case{1, 0, 1e-6},
                   Case{1, 1000, 1e-3}}) {
        ByteList m = fixture::small_message();
        // la1 = 90 000 000 micro-degrees; basic angle at octet 39 of section 3 (byte 37).
        fixture::put32(m, 37 + 38, c.basic);
        fixture::put32(m, 37 + 42, c.subdivisions);
        auto s = read_sections(m);
        ASSERT_TRUE(s);
        // The stored integer stays the same and only the unit changes, so the last case expects a
        // latitude of 90000: this step of the reading does not check the range of angles. The
        // comparison is exact, which holds as long as the reader also multiplies the integer by
        // the unit.
        EXPECT_EQ(s->la1, 90000000 * c.unit) << c.basic << "/" << c.subdivisions;
        EXPECT_EQ(s->di, 1000000 * c.unit);
    }
}

TEST(ReadSections, SignAndMagnitude) {
    ByteList m = fixture::small_message();
    // The top bit is the sign and the other 31 bits are the size. Read as two's complement, the
    // same bits would give about -2101.98 degrees. Octet 47 of section 3, at index 46, is where
    // la1 starts.
    fixture::put32(m, 37 + 46, 0x80000000u | 45500000u);  // la1 = -45.5
    auto s = read_sections(m);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->la1, -45.5);
}

// The level is the stored value divided by ten to the power of the factor: 2 with factor 1 gives
// 0.2, and 1 with factor -2 gives 100. It is empty when the value is missing, and also for surface
// 255, even though a value of 7 is given there.
TEST(ReadSections, Levels) {
    struct Case {
        int surface;
        std::optional<long> value;
        int factor;
        std::optional<double> level;
    };
    for (Case c : {Case{103, 10, 0, 10.0}, Case{100, 85000, 0, 85000.0}, Case{103, 2, 1, 0.2}, Case{106, 1, -2, 100.0},
                   Case{101, std::nullopt, 0, std::nullopt}, Case{255, 7, 0, std::nullopt}}) {
        ByteList m = fixture::small_message([&](grib_writer::MessageRecipe& s) {
            s.surface = c.surface;
            s.level_value = c.value;
            s.level_factor = c.factor;
        });
        auto s = read_sections(m);
        ASSERT_TRUE(s) << s.error().chain();
        EXPECT_EQ(s->level, c.level) << c.surface;
    }
}

TEST(ReadSections, Template48EndOfPeriod) {
    auto s = read_sections(template_4_8());
    ASSERT_TRUE(s) << s.error().chain();
    EXPECT_EQ(s->product_template, 8);
    ASSERT_TRUE(s->period_end);
    // The recipe's period ends at 12:00 and the default reference time is 06:00 on the same day.
    EXPECT_EQ(*s->period_end - s->reference_time, std::chrono::hours(6));
}

// Covers the limits of each field and the days that depend on month and year: 29 February passes
// in 2024 and fails in 2026. A leap second, 60, is refused. The year 65535 fits the two octets but
// lies beyond std::chrono::year, which ends at 32767.
TEST(ReadReferenceTime, ValidAndRefusedTimes) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* error;  // null: valid
    };
    for (Case c : {Case{2024, 2, 29, 0, 0, 0, nullptr}, Case{2026, 12, 31, 23, 59, 59, nullptr},
                   Case{2026, 2, 29, 0, 0, 0, "bad time 2026-02-29 00:00:00"},
                   Case{2026, 4, 31, 0, 0, 0, "bad time 2026-04-31 00:00:00"},
                   Case{2026, 0, 1, 0, 0, 0, "bad time 2026-00-01 00:00:00"},
                   Case{2026, 1, 0, 0, 0, 0, "bad time 2026-01-00 00:00:00"},
                   Case{2026, 6, 30, 23, 59, 60, "bad time 2026-06-30 23:59:60"},
                   Case{2026, 6, 30, 23, 60, 0, "bad time 2026-06-30 23:60:00"},
                   Case{65535, 1, 1, 0, 0, 0, "bad time 65535-01-01 00:00:00"}}) {
        // The seven octets as they stand in a message, the year first with its high byte: 2026
        // becomes 7 and 234.
        std::uint8_t o[7] = {std::uint8_t(c.year >> 8), std::uint8_t(c.year), std::uint8_t(c.month),
                             std::uint8_t(c.day),       std::uint8_t(c.hour), std::uint8_t(c.minute),
                             std::uint8_t(c.second)};
        auto t = read_reference_time(Bytes(o, 7));
        if (c.error) {
            ASSERT_FALSE(t);
            EXPECT_EQ(t.error().chain(), c.error);
        } else {
            ASSERT_TRUE(t) << t.error().chain();
            using namespace std::chrono;
            EXPECT_EQ(*t,
                      sys_days(year(c.year) / c.month / c.day) + hours(c.hour) + minutes(c.minute) + seconds(c.second));
        }
    }
}

}  // namespace
}  // namespace mrv::grib
