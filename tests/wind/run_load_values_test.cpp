// A loaded run holds, lead by lead, exactly what ecCodes decodes from each file, narrowed to f32
// and encoded: the reference below reads the files through ecCodes alone, not through the
// message reader, so a change to how the loader decodes or stores cannot move a single value.
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include <eccodes.h>
#include <gtest/gtest.h>

#include "catalogue_fixture.hpp"
#include "wind/encode.hpp"
#include "wind/run_loading.hpp"

namespace mrv::wind {
namespace {

using fixture::cycle_at;
using fixture::kGfs;

// A 10 degree global grid: 36 columns from 0 to 350 and 19 rows with both poles, 684 points in
// all.
constexpr long kNi = 36, kNj = 19;

// How one lead's files are written: northwards rows, missing points and the packing vary.
struct LeadCase {
    std::uint32_t lead;
    grib_writer::Packing packing;
    bool northwards;
    bool missing;
};

// ecCodes' values of a file's first message, as f32 north-up, missing points NaN.
std::vector<float> eccodes_field(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    codes_handle* h = codes_handle_new_from_message(nullptr, bytes.data(), bytes.size());
    EXPECT_NE(h, nullptr) << path;
    if (!h) return {};
    std::size_t n = 0;
    codes_get_size(h, "values", &n);
    std::vector<double> wide(n);
    EXPECT_EQ(codes_get_double_array(h, "values", wide.data(), &n), 0);
    long bitmap_present = 0, scan = 0;
    codes_get_long(h, "bitmapPresent", &bitmap_present);
    codes_get_long(h, "scanningMode", &scan);
    // Every point counts as present unless the message carries a bitmap, so the loop below needs
    // no second case.
    std::vector<long> bitmap(n, 1);
    if (bitmap_present) {
        EXPECT_EQ(codes_get_long_array(h, "bitmap", bitmap.data(), &n), 0);
    }
    codes_handle_delete(h);
    std::vector<float> out(n);
    // For a missing point ecCodes returns a placeholder number, which would pass for a real value;
    // the bitmap decides instead, and the point becomes NaN.
    for (std::size_t i = 0; i < n; ++i) out[i] = bitmap[i] ? float(wide[i]) : std::numeric_limits<float>::quiet_NaN();
    // Bit 0x40 of the scanning mode means rows run from south to north. They are then reversed
    // whole, row 0 going to row 18 and row 18 to row 0, with the order inside a row unchanged.
    if (scan & 0x40) {
        std::vector<float> flipped(n);
        for (std::size_t r = 0; r < std::size_t(kNj); ++r) {
            std::copy_n(out.begin() + std::ptrdiff_t(r * kNi), kNi,
                        flipped.begin() + std::ptrdiff_t((kNj - 1 - r) * kNi));
        }
        out.swap(flipped);
    }
    return out;
}

TEST(RunLoadValues, EveryLeadHoldsWhatEccodesDecodesEncoded) {
    fixture::DataDir data;
    const UtcTime cycle = cycle_at(10, 6);
    // Listed by rising lead, because the checks below pair cases[i] with the run's lead at index
    // i.
    const std::vector<LeadCase> cases{
        {0, grib_writer::Packing::complex, false, false}, {1, grib_writer::Packing::complex, true, true},
        {2, grib_writer::Packing::simple, false, true},   {3, grib_writer::Packing::complex, false, true},
        {6, grib_writer::Packing::ccsds, true, false},
    };
    for (const LeadCase& c : cases) {
        for (const char* variable : {"UGRD", "VGRD", "PRMSL"}) {
            grib_writer::MessageRecipe s;
            s.reference = {2026, 9, 10, 6, 0, 0};
            s.forecast_time = c.lead;
            s.ni = kNi, s.nj = kNj, s.di = s.dj = 10;
            // The first latitude and the scan flag must change together: a file starting at -90
            // has to say that its rows go north.
            s.la1 = c.northwards ? -90 : 90, s.lo1 = 0;
            s.scan_mode = c.northwards ? 0x40 : 0;
            s.packing = c.packing;
            s.bits_per_value = 16;
            const bool pressure = variable == std::string_view("PRMSL");
            s.number = pressure ? 1 : variable == std::string_view("UGRD") ? 2 : 3;
            // The comma expression puts all three assignments under the if; wind keeps the
            // recipe's default category and level.
            if (pressure) s.category = 3, s.surface = 101, s.level_value.reset();
            // The last argument differs for every file, for example 4.1 for UGRD and 5.1 for VGRD
            // at lead 3, so a mixed-up lead or component cannot match by chance.
            s.values = grib_writer::wavy_values(kNi, kNj, pressure ? 2500 : 23, 0.7 * c.lead + s.number);
            for (std::size_t i = 0; i < s.values.size(); ++i) {
                if (pressure) s.values[i] += 101000;
                // Missing points, the pole's row among them.
                if (c.missing && (i % 7 == 3 || i < std::size_t(kNi))) s.values[i] = std::nan("");
            }
            // The files are written directly to vary their packing and scanning, so the test
            // itself must create the directories and enter each file in the catalogue.
            const auto path = data.file(cycle, c.lead, variable);
            std::filesystem::create_directories(path.parent_path());
            ASSERT_TRUE(grib_writer::write_file(s, path));
            data.record(cycle, c.lead, variable);
        }
    }
    auto messages = run_messages(data.dir(), data.view(), kGfs, cycle);
    ASSERT_TRUE(messages) << messages.error().chain();
    auto run = load_run(std::move(*messages));
    ASSERT_TRUE(run) << run.error().chain();
    ASSERT_EQ(run->leads, (std::vector<std::uint32_t>{0, 1, 2, 3, 6}));
    ASSERT_TRUE(run->msl && run->scales);
    const std::size_t points = std::size_t(kNi * kNj);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "lead " << cases[i].lead);
        const std::vector<float> u = eccodes_field(data.file(cycle, cases[i].lead, "UGRD"));
        const std::vector<float> v = eccodes_field(data.file(cycle, cases[i].lead, "VGRD"));
        const std::vector<float> p = eccodes_field(data.file(cycle, cases[i].lead, "PRMSL"));
        ASSERT_EQ(u.size(), points);
        // Each component of each lead has its own scale, taken from the reference values alone;
        // were it read from the run, a wrong scale there would go unnoticed. Pressure is encoded
        // without one.
        const ComponentScale su = ComponentScale::of(u), sv = ComponentScale::of(v);
        std::vector<std::int16_t> want_u(points), want_v(points), want_p(points);
        encode_knots(u, su, std::span(want_u));
        encode_knots(v, sv, std::span(want_v));
        encode_pressure(p, std::span(want_p));
        // Comparing the stored 16-bit integers is exact and covers missing points too, whereas NaN
        // never equals NaN among decoded floats.
        EXPECT_TRUE(std::equal(want_u.begin(), want_u.end(), run->u.lead(i)));
        EXPECT_TRUE(std::equal(want_v.begin(), want_v.end(), run->v.lead(i)));
        EXPECT_TRUE(std::equal(want_p.begin(), want_p.end(), run->msl->lead(i)));
        const LeadScale& scale = (*run->scales)[i];
        EXPECT_EQ(scale.u_offset, su.offset);
        EXPECT_EQ(scale.u_step, su.step);
        EXPECT_EQ(scale.v_offset, sv.offset);
        EXPECT_EQ(scale.v_step, sv.step);
    }
}

}  // namespace
}  // namespace mrv::wind
