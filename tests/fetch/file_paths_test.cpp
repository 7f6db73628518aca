/*
 * Checks the relative path that a model's record builds for a file, and the short text that names
 * a file for people. A PathCase gives the model id and the parts of a FileKey; the test looks the
 * model up, builds the key and compares the model's own file_path with the expected text to the
 * letter. The cases vary cycle, lead and field to pin down padding, letter case and folder layout.
 */
#include "fetch/file_paths.hpp"

#include <gtest/gtest.h>

#include "fetch/model.hpp"

namespace mrv::fetch {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

struct PathCase {
    std::string model;
    std::string product;
    sys_seconds cycle;
    std::uint32_t lead;
    // Empty for the models whose expected path names no field; for gdps and icon-eu it becomes
    // part of the file name.
    std::string field;
    std::string want;
};

class FilePath : public testing::TestWithParam<PathCase> {};

TEST_P(FilePath, OfTheModelsRecord) {
    const PathCase& c = GetParam();
    const Model* m = model_by_id(c.model);
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(m, nullptr);
    const FileKey key{m, c.product, c.cycle, c.lead};
    EXPECT_EQ(m->file_path(key, c.field), c.want);
}

const sys_seconds k0610 = sys_days{2026y / 9 / 10} + 6h;
const sys_seconds k0000 = sys_days{2026y / 9 / 10};

// Padding differs by model: lead 9 is f009 for gfs, while lead 6 is a bare 6h for ecmwf-ifs. For
// icon-eu the field appears twice, in lower case as the folder and as given in the file name.
INSTANTIATE_TEST_SUITE_P(
    Models, FilePath,
    testing::Values(
        PathCase{"gfs", "0p25", k0610, 9, "", "gfs.20260910/06/atmos/gfs.t06z.pgrb2.0p25.f009"},
        PathCase{"gfs", "1p00", k0610, 384, "", "gfs.20260910/06/atmos/gfs.t06z.pgrb2.1p00.f384"},
        // NOAA's "atmos" folder begins with the runs of 2021-03-23.
        PathCase{"gfs", "0p25", sys_days{2021y / 3 / 22} + 18h, 0, "", "gfs.20210322/18/gfs.t18z.pgrb2.0p25.f000"},
        PathCase{"gfs", "0p25", sys_days{2021y / 3 / 23}, 0, "", "gfs.20210323/00/atmos/gfs.t00z.pgrb2.0p25.f000"},
        PathCase{"ecmwf-ifs", "0p25", k0000, 6, "", "20260910/00z/ifs/0p25/oper/20260910000000-6h-oper-fc.grib2"},
        PathCase{"ecmwf-aifs", "0p25", sys_days{2026y / 9 / 10} + 12h, 360, "",
                 "20260910/12z/aifs-single/0p25/oper/20260910120000-360h-oper-fc.grib2"},
        PathCase{"aigfs", "0p25", k0610, 42, "", "aigfs.20260910/06/model/atmos/grib2/aigfs.t06z.sfc.f042.grib2"},
        PathCase{"gdps", "0p15", sys_days{2026y / 9 / 10} + 12h, 3, "WindU_AGL-10m",
                 "20260910/WXO-DD/model_gdps/15km/12/003/20260910T12Z_MSC_GDPS_WindU_AGL-10m_LatLon0.15_PT003H.grib2"},
        PathCase{"icon-eu", "0p0625", k0610, 78, "U_10M",
                 "icon-eu/grib/06/u_10m/icon-eu_europe_regular-lat-lon_single-level_2026091006_078_U_10M.grib2.bz2"},
        // Three digits are a minimum, not a width.
        PathCase{"gfs", "0p25", k0000, 1000, "", "gfs.20260910/00/atmos/gfs.t00z.pgrb2.0p25.f1000"}));

TEST(FileKeyText, NamesModelCycleProductAndLead) {
    // The lead has at least three digits here too: 9 gives f009 and 1234 stays f1234.
    EXPECT_EQ(file_key_text({&gfs_model(), "0p25", k0610, 9}), "gfs 2026-09-10T06Z 0p25 f009");
    EXPECT_EQ(file_key_text({model_by_id("icon-eu"), "0p0625", k0000, 1234}), "icon-eu 2026-09-10T00Z 0p0625 f1234");
}

}  // namespace
}  // namespace mrv::fetch
