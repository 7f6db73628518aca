/*
 * Builds the path of a forecast file below a mirror's base, in the folder layout of each
 * publisher. The path builders cut the key's cycle into date and hour text with one shared helper,
 * then format these with the lead. The two ECMWF wrappers differ only in the stream they pass on.
 * Builders that ignore the field leave its parameter unnamed, which keeps their signatures alike.
 */
#include "fetch/file_paths.hpp"

#include <chrono>

#include <fmt/format.h>

#include "base/ascii_case.hpp"

namespace mrv::fetch {
namespace {

using namespace std::chrono;

// The placeholders of a cycle: {date} YYYYMMDD and {hour} HH.
struct CycleParts {
    std::string date;
    std::string hour;
    year_month_day ymd;
};

CycleParts parts(Cycle cycle) {
    // Flooring to the day leaves a remainder of 0 to 23 whole hours: 2026-09-10T06Z gives
    // "20260910" and "06".
    const auto day = floor<days>(cycle);
    const year_month_day ymd{day};
    const auto hour = duration_cast<hours>(cycle - day).count();
    return {fmt::format("{:04}{:02}{:02}", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day())),
            fmt::format("{:02}", hour), ymd};
}

}  // namespace

std::string gfs_file(const FileKey& key, std::string_view) {
    const CycleParts c = parts(key.cycle);
    // NOAA moved the files into an "atmos" folder from the 2021-03-23 runs on.
    const bool atmos = c.ymd >= year_month_day{year{2021}, March, day{23}};
    return fmt::format("gfs.{}/{}/{}gfs.t{}z.pgrb2.{}.f{:03}", c.date, c.hour, atmos ? "atmos/" : "", c.hour,
                       key.product, key.lead);
}

std::string ecmwf_file(std::string_view stream, const FileKey& key) {
    const CycleParts c = parts(key.cycle);
    // The lead is not padded here, unlike in the other layouts: lead 9 ends in
    // "-9h-oper-fc.grib2".
    return fmt::format("{}/{}z/{}/0p25/oper/{}{}0000-{}h-oper-fc.grib2", c.date, c.hour, stream, c.date, c.hour,
                       key.lead);
}

std::string ecmwf_ifs_file(const FileKey& key, std::string_view) { return ecmwf_file("ifs", key); }

std::string ecmwf_aifs_file(const FileKey& key, std::string_view) { return ecmwf_file("aifs-single", key); }

std::string aigfs_file(const FileKey& key, std::string_view) {
    const CycleParts c = parts(key.cycle);
    return fmt::format("aigfs.{}/{}/model/atmos/grib2/aigfs.t{}z.sfc.f{:03}.grib2", c.date, c.hour, c.hour, key.lead);
}

std::string gdps_file(const FileKey& key, std::string_view field) {
    const CycleParts c = parts(key.cycle);
    return fmt::format("{}/WXO-DD/model_gdps/15km/{}/{:03}/{}T{}Z_MSC_GDPS_{}_LatLon0.15_PT{:03}H.grib2", c.date,
                       c.hour, key.lead, c.date, c.hour, field, key.lead);
}

std::string icon_eu_file(const FileKey& key, std::string_view field) {
    const CycleParts c = parts(key.cycle);
    // The field appears twice, in lower case as the folder and unchanged in the file name; the
    // date stands only in the file name.
    return fmt::format("icon-eu/grib/{}/{}/icon-eu_europe_regular-lat-lon_single-level_{}{}_{:03}_{}.grib2.bz2", c.hour,
                       ascii_lower(field), c.date, c.hour, key.lead, field);
}

}  // namespace mrv::fetch
