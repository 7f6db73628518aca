// The six weather models as the system fetches them.
#include <array>

#include "fetch/file_paths.hpp"
#include "fetch/lead_hours.hpp"
#include "fetch/model.hpp"

namespace mrv::fetch {
namespace {

// Hours of the day, shared between cycle_hours and fetch_hours of several records. One Model field
// takes arrays of different lengths because it views them, so they need static storage: a local
// array here would leave the records pointing at dead memory.
constexpr std::array<std::uint32_t, 4> kSixHourly{0, 6, 12, 18};
constexpr std::array<std::uint32_t, 2> kTwelveHourly{0, 12};
// Used for the cycle_hours of ICON-EU, whose fetch_hours is kSixHourly. The runs of 3, 9, 15 and
// 21 are therefore in its cycle hours but not in its fetch hours.
constexpr std::array<std::uint32_t, 8> kThreeHourly{0, 3, 6, 9, 12, 15, 18, 21};

// new_plan compares the asked product with these texts exactly, so "0.25" is refused while "0p25"
// passes. GFS is the one model here with more than one product.
constexpr std::array<std::string_view, 3> kGfsProducts{"0p25", "0p50", "1p00"};
// Shared by the IFS, AIFS and AIGFS records, so adding a product here would offer it for all three
// at once.
constexpr std::array<std::string_view, 1> kQuarterDegree{"0p25"};
constexpr std::array<std::string_view, 1> kGdpsProducts{"0p15"};
constexpr std::array<std::string_view, 1> kIconEuProducts{"0p0625"};

// Each row starts with the key shared by all models, followed by this provider's own name for the
// field. A key missing from a model's table makes new_plan refuse the variable for that model,
// with the table's keys listed in the error in this order.
constexpr std::array<ModelVariable, 8> kGfsVariables{{
    {"ugrd10", "UGRD", "10 m above ground"},
    {"vgrd10", "VGRD", "10 m above ground"},
    {"prmsl", "PRMSL", "mean sea level"},
    {"tcdc", "TCDC", "entire atmosphere"},
    {"prate", "PRATE", "surface"},
    {"tmp2", "TMP", "2 m above ground"},
    {"csnow", "CSNOW", "surface"},
    {"gust", "GUST", "surface"},
}};

// ECMWF expresses tp and sf in metres of water, where 0.002 m is 2 mm: that ratio is the 1000 in
// their rows. Rows that leave out the fourth value take the default of ModelVariable.
constexpr std::array<ModelVariable, 7> kEcmwfIfsVariables{{
    {"ugrd10", "10u", ""},
    {"vgrd10", "10v", ""},
    {"prmsl", "msl", ""},
    {"tcdc", "tcc", "", 100.0f},
    {"tmp2", "2t", ""},
    {"apcp", "tp", "", 1000.0f},
    {"asnow", "sf", "", 1000.0f},
}};

// Differs from the IFS table in one value: tcdc has no 100 here. The two must stay separate tables
// even though their keys and names are the same.
constexpr std::array<ModelVariable, 7> kEcmwfAifsVariables{{
    {"ugrd10", "10u", ""},
    {"vgrd10", "10v", ""},
    {"prmsl", "msl", ""},
    {"tcdc", "tcc", ""},
    {"tmp2", "2t", ""},
    {"apcp", "tp", "", 1000.0f},
    {"asnow", "sf", "", 1000.0f},
}};

// There is no tcdc row, so a plan that asks this model for cloud cover fails in new_plan. On the
// apcp row the 1.0f has to be written out because values are given by position and another follows
// it. That last 1 is the first lead: units_to_fetch leaves out lead 0, since 0 < 1.
constexpr std::array<ModelVariable, 5> kAigfsVariables{{
    {"ugrd10", "UGRD", "10 m above ground"},
    {"vgrd10", "VGRD", "10 m above ground"},
    {"prmsl", "PRMSL", "mean sea level"},
    {"tmp2", "TMP", "2 m above ground"},
    {"apcp", "APCP", "surface", 1.0f, 1},
}};

// Precipitation is a rate here (prate), not an amount (apcp), and starts at lead 1 in the same way
// as the AIGFS amount. Asking this model for apcp is refused.
constexpr std::array<ModelVariable, 6> kGdpsVariables{{
    {"ugrd10", "WindU_AGL-10m", ""},
    {"vgrd10", "WindV_AGL-10m", ""},
    {"prmsl", "Pressure_MSL", ""},
    {"tcdc", "TotalCloudCover_Sfc", ""},
    {"prate", "PrecipRate_Sfc", "", 1.0f, 1},
    {"tmp2", "AirTemp_AGL-2m", ""},
}};

// The apcp row sets no first lead, unlike the AIGFS one, so the default in ModelVariable decides
// whether lead 0 is asked for.
constexpr std::array<ModelVariable, 6> kIconEuVariables{{
    {"ugrd10", "U_10M", ""},
    {"vgrd10", "V_10M", ""},
    {"prmsl", "PMSL", ""},
    {"tcdc", "CLCT", ""},
    {"tmp2", "T_2M", ""},
    {"apcp", "TOT_PREC", ""},
}};

// Holds the mirror arrays and the models that view them in one object. Members are initialised in
// declaration order, so the arrays must stay above models. A copied or moved Records would have
// models that still view the mirrors of the old object, so it should be built in place and left
// there.
struct Records {
    // Mirrors own their texts, so they are built at first use, with the records.
    std::array<Mirror, 3> gfs_mirrors{{
        {"aws", "https://noaa-gfs-bdp-pds.s3.amazonaws.com/"},
        {"gcs", "https://storage.googleapis.com/global-forecast-system/"},
        {"azure", "https://noaagfs.blob.core.windows.net/gfs/"},
    }};
    // Viewed by both the IFS and the AIFS record; a change to this list or its order affects both.
    std::array<Mirror, 3> ecmwf_mirrors{{
        {"ecmwf", "https://data.ecmwf.int/forecasts/"},
        {"aws", "https://ecmwf-forecasts.s3.eu-central-1.amazonaws.com/"},
        {"gcs", "https://storage.googleapis.com/ecmwf-open-data/"},
    }};
    // Three levels of braces: the std::array, the plain array inside it, and the single Mirror.
    std::array<Mirror, 1> aigfs_mirrors{{{"aws", "https://noaa-nws-aigfs-pds.s3.amazonaws.com/"}}};
    std::array<Mirror, 1> gdps_mirrors{{{"eccc", "https://dd.weather.gc.ca/"}}};
    std::array<Mirror, 1> icon_eu_mirrors{{{"dwd", "https://opendata.dwd.de/weather/nwp/"}}};

    // GFS must stay first, because gfs_model() takes element 0. Some settings belong to one
    // record: delay_override to ecmwf-ifs, a Coverage and bzip2 to icon-eu. In every delay_minutes
    // pair the smaller number comes first. The two NOAA models use idx inventories, the two ECMWF
    // models use index, and the remaining two have none.
    std::array<Model, 6> models{{
        {
            .id = "gfs",
            .label = "GFS 0.25°",
            .provider = "NOAA (United States)",
            .attribution = "NOAA GFS",
            .products = kGfsProducts,
            .cycle_hours = kSixHourly,
            .fetch_hours = kSixHourly,
            .mirrors = gfs_mirrors,
            .variables = kGfsVariables,
            .lead_hours = gfs_lead_hours,
            .file_path = gfs_file,
            .coverage = std::nullopt,
            .delay_minutes = {214, 325},
            .delay_override = nullptr,
            .ai = false,
            .bzip2 = false,
            .inventory = InventoryKind::idx,
        },
        {
            .id = "ecmwf-ifs",
            .label = "ECMWF IFS 0.25°",
            .provider = "ECMWF (Europe)",
            .attribution = "ECMWF open data, CC BY 4.0",
            .products = kQuarterDegree,
            .cycle_hours = kSixHourly,
            .fetch_hours = kSixHourly,
            .mirrors = ecmwf_mirrors,
            .variables = kEcmwfIfsVariables,
            .lead_hours = ecmwf_ifs_lead_hours,
            .file_path = ecmwf_ifs_file,
            .coverage = std::nullopt,
            .delay_minutes = {386, 456},
            .delay_override = ecmwf_ifs_delay_minutes,
            .ai = false,
            .bzip2 = false,
            .inventory = InventoryKind::index,
        },
        {
            .id = "ecmwf-aifs",
            .label = "ECMWF AIFS 0.25° (AI)",
            .provider = "ECMWF (Europe)",
            .attribution = "ECMWF open data, CC BY 4.0",
            .products = kQuarterDegree,
            .cycle_hours = kSixHourly,
            .fetch_hours = kSixHourly,
            .mirrors = ecmwf_mirrors,
            .variables = kEcmwfAifsVariables,
            .lead_hours = ecmwf_aifs_lead_hours,
            .file_path = ecmwf_aifs_file,
            .coverage = std::nullopt,
            .delay_minutes = {345, 350},
            .delay_override = nullptr,
            .ai = true,
            .bzip2 = false,
            .inventory = InventoryKind::index,
        },
        {
            .id = "aigfs",
            .label = "NOAA AIGFS 0.25° (AI)",
            .provider = "NOAA (United States)",
            .attribution = "NOAA AIGFS",
            .products = kQuarterDegree,
            .cycle_hours = kSixHourly,
            .fetch_hours = kSixHourly,
            .mirrors = aigfs_mirrors,
            .variables = kAigfsVariables,
            .lead_hours = aigfs_lead_hours,
            .file_path = aigfs_file,
            .coverage = std::nullopt,
            .delay_minutes = {450, 470},
            .delay_override = nullptr,
            .ai = true,
            .bzip2 = false,
            .inventory = InventoryKind::idx,
        },
        {
            .id = "gdps",
            .label = "Canada GDPS 0.15°",
            .provider = "ECCC (Canada)",
            .attribution = "Environment and Climate Change Canada",
            .products = kGdpsProducts,
            .cycle_hours = kTwelveHourly,
            .fetch_hours = kTwelveHourly,
            .mirrors = gdps_mirrors,
            .variables = kGdpsVariables,
            .lead_hours = gdps_lead_hours,
            .file_path = gdps_file,
            .coverage = std::nullopt,
            .delay_minutes = {220, 287},
            .delay_override = nullptr,
            .ai = false,
            .bzip2 = false,
            .inventory = InventoryKind::none,
        },
        {
            .id = "icon-eu",
            .label = "ICON-EU 0.0625° (Europe)",
            .provider = "DWD (Germany)",
            .attribution = "Deutscher Wetterdienst (DWD)",
            .products = kIconEuProducts,
            .cycle_hours = kThreeHourly,
            .fetch_hours = kSixHourly,
            .mirrors = icon_eu_mirrors,
            .variables = kIconEuVariables,
            .lead_hours = icon_eu_lead_hours,
            .file_path = icon_eu_file,
            .coverage = Coverage{70.5, -23.5, 29.5, 62.5},
            .delay_minutes = {159, 217},
            .delay_override = nullptr,
            .ai = false,
            .bzip2 = true,
            .inventory = InventoryKind::none,
        },
    }};
};

// The static is built by the first call, once even if several threads arrive together, and lives
// until the program ends. Plans and file keys can therefore keep plain pointers to a Model taken
// from here.
const Records& records() {
    static const Records r;
    return r;
}

}  // namespace

std::span<const Model> models() { return records().models; }

// Relies on the order of the records: putting another model in front of GFS would silently change
// the answer.
const Model& gfs_model() { return records().models[0]; }

}  // namespace mrv::fetch
