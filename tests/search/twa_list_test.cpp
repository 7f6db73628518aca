#include "search/internal/twa_list.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace mrv::search {
namespace {

std::vector<double> range_of(double from, double to, double step) {
    std::vector<double> out;
    for (double v = from; v <= to + 1e-9; v += step) out.push_back(v);
    return out;
}

std::vector<double> joined(std::initializer_list<std::vector<double>> parts) {
    std::vector<double> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

SearchSettings twa_settings(double twa_step, double fine_step, double fine_span, bool whole) {
    SearchSettings s;
    s.twa_step = twa_step;
    s.fine_step = fine_step;
    s.fine_span = fine_span;
    s.whole_degrees = whole;
    return s;
}

TEST(TwaList, ListsByTable) {
    struct Case {
        const char* name;
        TwaRange range;
        double current;
        SearchSettings settings;
        std::vector<double> want;
    };
    const std::vector<Case> cases = {
        {"coarse every 5, fine at both ends and around |-92|",
         {40, 150},
         -92,
         twa_settings(5, 1, 5, true),
         joined({range_of(40, 45, 1), range_of(50, 85, 5), range_of(87, 97, 1), range_of(100, 140, 5),
                 range_of(145, 150, 1)})},
        {"fine values outside the range are left out",
         {40, 150},
         38,
         twa_settings(5, 1, 5, true),
         joined({range_of(40, 45, 1), range_of(50, 140, 5), range_of(145, 150, 1)})},
        {"a value closer than 0.05 to the one before is dropped",
         {40, 150.03},
         90,
         twa_settings(10, 20, 0, false),
         joined({range_of(40, 150, 10)})},
        {"fractional ends without whole degrees",
         {40.3, 52.2},
         0,
         twa_settings(5, 2, 2, false),
         {40.3, 42.3, 45.3, 50.2, 50.3, 52.2}},
        {"whole degrees round every value, halves away from zero",
         {40, 50},
         44.5,
         twa_settings(20, 1, 0.5, true),
         {40, 44, 45, 50}},
        {"a one-angle range", {90, 90}, 0, twa_settings(5, 1, 5, true), {90}},
        {"an empty range", {100, 90}, 95, twa_settings(5, 1, 5, true), {}},
    };
    std::vector<double> got;
    for (const Case& c : cases) {
        twa_list(c.range, c.current, c.settings, got);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-9) << c.name << " at " << i;
        for (std::size_t i = 1; i < got.size(); ++i) EXPECT_GE(got[i] - got[i - 1], 0.05) << c.name;
    }
}

TEST(TwaList, RangeFromTheBestVmgAngles) {
    struct Case {
        float up, down;
        bool whole;
        double lo, hi;
    };
    const std::vector<Case> cases = {
        {37.4f, 151.6f, true, 38, 151},
        {0.4f, 151.6f, true, 1, 151},  // below fineStep: fineStep
        {0.4f, 190.0f, false, 1, 180},
        {std::numeric_limits<float>::quiet_NaN(), 150, false, std::nan(""), 150},
    };
    for (const Case& c : cases) {
        SearchSettings s;
        s.whole_degrees = c.whole;
        const TwaRange r = twa_range(c.up, c.down, s);
        if (std::isnan(c.lo)) {
            EXPECT_TRUE(std::isnan(r.lo));
        } else {
            EXPECT_DOUBLE_EQ(r.lo, c.lo) << c.up;
        }
        EXPECT_DOUBLE_EQ(r.hi, c.hi) << c.down;
    }
}

TEST(TwaList, ColumnOfAWindSpeed) {
    struct Case {
        double tws;
        std::size_t column;
    };
    const std::vector<Case> cases = {
        {12.34, 123}, {12.36, 124}, {0, 0}, {-3, 0}, {69.96, 700}, {100, 700}, {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(twa_column(c.tws), c.column) << c.tws;
}

}  // namespace
}  // namespace mrv::search
