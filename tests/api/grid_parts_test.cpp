/*
 * Checks the steps that turn a weather field into the bytes of a grid answer, each called directly
 * without a server. Values are scaled to one byte or to 16 bits, a box in degrees becomes a window
 * of rows and columns that is cut from the field, and header and layers are joined into one binary
 * body. The edges matter most here: NaN, values beyond the range, exact halves and boxes that
 * cross the grid's seam. The last test covers the tag that tells one state of a compared run from
 * another.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/weather/grid_answer.hpp"
#include "api/weather/grid_endpoint.hpp"
#include "fields/grid_scales.hpp"
#include "fields/grid_window.hpp"
#include "support/field_fixture.hpp"
#include "support/non_finite.hpp"

namespace mrv::api {
namespace {

using mrv::test_support::kNaNF;

// Values beyond a scale's range are held at its end. The signed scale keeps byte 0 for NaN: -15 to
// 15 runs from 1 to 255 with zero at 128, so -40 gives 1, not 0. On the rain scale 0 also stands
// for anything below 0.05, and on the temp scale for the cold end.
TEST(GridScales, Transfers) {
    struct Case {
        const char* name;
        fields::FieldScale scale;
        float x;
        int byte;
    };
    const std::vector<Case> cases{
        {"rain 0", fields::kind_scale(fields::FieldKind::rain), 0, 0},
        {"rain below the least", fields::kind_scale(fields::FieldKind::rain), 0.049f, 0},
        {"rain 0.05", fields::kind_scale(fields::FieldKind::rain), 0.05f, 1},
        {"rain 50", fields::kind_scale(fields::FieldKind::rain), 50, 255},
        {"rain 500", fields::kind_scale(fields::FieldKind::rain), 500, 255},
        {"rain NaN", fields::kind_scale(fields::FieldKind::rain), kNaNF, 0},
        {"signed -15", fields::kWindDiffScale, -15, 1},
        {"signed -40", fields::kWindDiffScale, -40, 1},
        {"signed 0", fields::kWindDiffScale, 0, 128},
        {"signed 15", fields::kWindDiffScale, 15, 255},
        {"signed NaN", fields::kWindDiffScale, kNaNF, 0},
        {"temp -60", fields::kind_scale(fields::FieldKind::temp), -60, 0},
        {"temp 0", fields::kind_scale(fields::FieldKind::temp), 0, 128},
        {"temp 50", fields::kind_scale(fields::FieldKind::temp), 50, 255},
        {"temp NaN", fields::kind_scale(fields::FieldKind::temp), kNaNF, 0},
        {"pressure 1000 hPa", fields::kind_scale(fields::FieldKind::pressure), 1000, 128},
        {"clouds 100", fields::kind_scale(fields::FieldKind::clouds), 100, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(int(fields::scale_to_byte(c.scale, c.x)), c.byte);
    }
    // The limits sent to the reader are those of the cases above, where 0.05 gives byte 1 and 50
    // gives byte 255.
    EXPECT_EQ(fields::scale_json(fields::kind_scale(fields::FieldKind::rain)).dump(),
              R"({"transfer":"log","min":0.05,"max":50.0})");
    // Least and greatest are equal, so there is no width to divide by and the answer is 0.
    EXPECT_EQ(int(fields::range_byte(3, 3, 3)), 0);  // a constant layer
    EXPECT_EQ(int(fields::range_byte(kNaNF, 0, 1)), 0);
    // 0.5 * 255 = 127.5, rounded up.
    EXPECT_EQ(int(fields::range_byte(0.5f, 0, 1)), 128);
}

TEST(GridScales, SixteenBitValues) {
    struct Case {
        const char* name;
        std::string var;
        float x;
        int stored;
    };
    // Stored is (x - offset) / scale, rounded with halves away from zero, then held within 16
    // bits. For msl 101325 - 100000 = 1325; 1013.25 hPa gives the same number. The highest half,
    // 32767.5, would round to 32768 and is held at 32767. Wind 400 would be 40000 and is held too.
    // NaN is stored as 0.
    const std::vector<Case> cases{
        {"msl", "msl", 101325, 1325},
        {"pressure", "pressure", 1013.25f, 1325},
        {"wind", "wind", 1.5f, 150},
        {"wind 400", "wind", 400, 32767},
        {"wind -400", "wind", -400, -32768},
        {"NaN", "wind-diff", kNaNF, 0},
        {"half away from zero", "msl", 99999.5f, -1},
        {"positive half away from zero", "msl", 100000.5f, 1},
        {"just below a half", "msl", 100002.49f, 2},
        {"the highest half", "msl", 132767.5f, 32767},
        {"the lowest half", "msl", 67231.5f, -32768},
        {"just inside the lowest", "msl", 67232.49f, -32768},
        {"infinity", "wind", std::numeric_limits<float>::infinity(), 32767},
        {"minus infinity", "wind", -std::numeric_limits<float>::infinity(), -32768},
        {"snow", "snow", 0.5f, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = fields::var_scale(c.var);
        // A name without a scale ends the whole test here, before the empty result is used.
        ASSERT_TRUE(s);
        EXPECT_EQ(fields::to_i16(c.x, s->scale, s->offset), c.stored);
    }
}

TEST(GridAnswer, HeaderLengthIsPaddedToFour) {
    // Rounded up to a multiple of four; a length that is one already, 0 included, stays as it is.
    const std::vector<std::pair<std::size_t, std::uint32_t>> cases{{37, 40}, {40, 40}, {41, 44}, {0, 0}};
    for (const auto& [length, padded] : cases) {
        SCOPED_TRACE(length);
        EXPECT_EQ(padded_length(length), padded);
    }
    const std::string header(37, 'h');
    const std::vector<GridLayer> layers{{"u", {1.5f, kNaNF}}};
    const std::string body = mrvg_body(header, layers, true, 0.01, 0);
    // 8 bytes come before the header, 37 characters are padded to 40, and two values take 2 bytes
    // each. The padding is spaces, at 8 + 37 = 45 up to 47, so the values start at 48. There 1.5 /
    // 0.01 = 150 lies with its low byte first, and the NaN at 50 is 0.
    ASSERT_EQ(body.size(), 8u + 40 + 4);
    EXPECT_EQ(body.substr(45, 3), "   ");
    EXPECT_EQ(body[48], char(150));
    EXPECT_EQ(body[50], 0);
    // As floats each value takes 4 bytes, so the second starts at 48 + 4 = 52, and NaN stays NaN.
    const std::string floats = mrvg_body(std::string(40, 'h'), layers, false, 0, 0);
    ASSERT_EQ(floats.size(), 8u + 40 + 8);
    float second = 0;
    std::memcpy(&second, floats.data() + 52, 4);
    EXPECT_TRUE(std::isnan(second));
}

TEST(GridWindow, Boxes) {
    const wind::LatLonGrid quarter{1440, 721, 90, 0, 0.25, 0.25};
    const wind::LatLonGrid regional{401, 201, 60, -20, 0.25, 0.25};  // 60N..10N, 20W..80E
    struct Case {
        const char* name;
        wind::LatLonGrid grid;
        std::array<double, 4> box;
        fields::GridWindow window;
    };
    // A box is north, west, south, east; a window is first row, rows, first column, columns, with
    // both edges counted. From 60N to 40N: (90 - 60) / 0.25 = 120, then 20 / 0.25 + 1 = 81 rows.
    // West -20 is 340, column 1360. The whole width would be 1441 columns and is held at 1440. In
    // the regional grid a west edge of -40 moves to -20 but the 40 degrees of width stay, giving
    // 161 columns; from 70E only 41 columns are left.
    const std::vector<Case> cases{
        {"across longitude 0", quarter, {60, -20, 40, 10}, {120, 81, 1360, 121}},
        {"across longitude 180", quarter, {60, 170, 40, -170}, {120, 81, 680, 81}},
        {"one column", quarter, {90, 0, -90, 0}, {0, 721, 0, 1}},
        {"the whole width", quarter, {90, -180, -90, 180}, {0, 721, 0, 1440}},
        {"regional keeps the width from its clamped west edge", regional, {50, -40, 40, 0}, {40, 41, 0, 161}},
        {"regional to its east edge", regional, {50, 70, 40, 120}, {40, 41, 360, 41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto w = fields::bbox_window(c.grid, c.box[0], c.box[1], c.box[2], c.box[3]);
        ASSERT_TRUE(w) << w.error();
        EXPECT_EQ(*w, c.window);
    }
    // The box starts at 90E, past the grid's last column at 80E, so there is nothing to cut and a
    // reason is returned.
    const auto east = fields::bbox_window(regional, 50, 90, 40, 100);
    ASSERT_FALSE(east);
    EXPECT_EQ(east.error(), "bbox is outside the grid's longitudes");
    // The window across longitude 0 continues at column 0.
    const wind::LatLonGrid small{4, 1, 0, 0, 90, 1};
    // Each value is its own column number, so the result shows which columns were taken.
    const std::vector<float> field{0, 1, 2, 3};
    // Three columns from column 3 of 4: 3, then 4 and 5 wrap to 0 and 1.
    EXPECT_EQ(fields::cut_window({0, 1, 3, 3}, small, field), (std::vector<float>{3, 0, 1}));
    EXPECT_EQ(fields::cut_window({0, 1, 1, 2}, small, field), (std::vector<float>{1, 2}));
}

TEST(GridTag, TheComparedRunsLastLeadCounts) {
    const auto before = test_support::field_run("ecmwf-ifs", {0, 3});
    const auto after = test_support::field_run("ecmwf-ifs", {0, 3, 6});
    // The tag ends in the run's last lead, here 3. When the same run grows to lead 6 the tag
    // changes, so an answer made from the shorter run is not taken for the new one.
    EXPECT_EQ(compare_tag(*before), "-ecmwf-ifs-2026091006-3");
    EXPECT_NE(compare_tag(*before), compare_tag(*after));
}

}  // namespace
}  // namespace mrv::api
