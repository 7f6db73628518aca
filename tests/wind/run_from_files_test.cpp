// A run built from GRIB2 files that ecCodes wrote, read back through the message reader.
#include <filesystem>

#include <gtest/gtest.h>

#include "grib/decode.hpp"
#include "grib_writer.hpp"
#include "support/temp_dir.hpp"
#include "wind/encode.hpp"
#include "wind/lead_fields.hpp"
#include "wind/run.hpp"

namespace mrv::wind {
namespace {

using grib_writer::MessageRecipe;

TEST(RunFromFiles, DecodedLeadsSampleLikeTheirValues) {
    test_support::TempDir tmp("mrv-wind");
    const std::filesystem::path dir = tmp.path();
    std::vector<LeadFields> fields;
    for (long lead : {3L, 0L}) {
        auto write = [&](int category, int number, double base, const char* name) {
            MessageRecipe s;
            s.ni = 72, s.nj = 37, s.di = s.dj = 5, s.la1 = 90, s.lo1 = 0;
            s.category = category, s.number = number, s.forecast_time = lead;
            s.packing = grib_writer::Packing::complex;
            s.values = grib_writer::wavy_values(72, 37, 10, double(lead));
            for (double& x : s.values) x += base;
            auto path = dir / fmt::format("{}-{}.grib2", name, lead);
            EXPECT_TRUE(grib_writer::write_file(s, path));
            auto f = grib::decode_file(path);
            EXPECT_TRUE(f) << f.error().chain();
            return std::move(*f);
        };
        fields.push_back({write(2, 2, 0, "u"), write(2, 3, 0, "v"), write(3, 1, 101000, "msl")});
    }
    const UtcTime cycle = fields[0].u.reference_time;
    const auto u0 = fields[1].u.values;
    auto run = wind::Run::from_fields(cycle, std::move(fields));
    ASSERT_TRUE(run) << run.error().chain();
    EXPECT_EQ(run->leads, (std::vector<std::uint32_t>{0, 3}));
    ASSERT_TRUE(run->msl);
    // At a grid point, lead 0: the stored wind is the decoded one to half a unit (and the correction).
    auto s = run->sample(90, 355, *run->bracket(0));
    ASSERT_TRUE(s) << s.error().message();
    EXPECT_NEAR(s->u, u0[71], 1.5 * kUnitMs);
    // Across the date line: longitude -2.5 lies halfway between columns 71 and 0.
    auto wrap = run->sample(90, -2.5, *run->bracket(0));
    ASSERT_TRUE(wrap);
    EXPECT_NEAR(wrap->u, (u0[71] + u0[0]) / 2, 1.5 * kUnitMs);
    auto p = run->pressure_at(85, 355, 1.5);
    ASSERT_TRUE(p && *p);
    EXPECT_NEAR(**p, 101000, 11);
}

}  // namespace
}  // namespace mrv::wind
