/*
 * Pins the table of weather models and the lookups over it: a model by its id, a mirror by name or
 * base URL, the leads of a cycle and the newest cycle at a given time. Rules that hold for each
 * record run once per model id, while values peculiar to one model have tests of their own. Text
 * and time cases are parameters, so a new case is one more value in an instantiation. Where the
 * table has no record with the wanted edge, a test changes a copy of the gfs record and leaves the
 * table alone.
 */
#include "fetch/model.hpp"

#include <algorithm>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "fetch/lead_hours.hpp"

namespace mrv::fetch {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Compares each value with the one before it and demands a strict rise, so a duplicate fails too:
// 0, 6, 6 stops at the second 6. An empty or one-element list passes, which is why callers check
// for emptiness separately.
bool ascending(std::span<const std::uint32_t> values) {
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (values[i] <= values[i - 1]) return false;
    }
    return true;
}

// What every model record must hold, whatever its values: each is found by its id, its hours
// ascend within a day and the fetched ones are among its cycles, every mirror is an https base
// that its own name parses back to, every field is one of the common variables and is found
// by its key, the display fields are among its fields, and each cycle's leads ascend.
class EveryModel : public testing::TestWithParam<std::string_view> {};

TEST_P(EveryModel, IsASoundRecord) {
    const Model* found = model_by_id(GetParam());
    ASSERT_NE(found, nullptr);
    const Model& m = *found;
    EXPECT_EQ(m.id, GetParam());
    EXPECT_FALSE(m.products.empty());

    EXPECT_FALSE(m.cycle_hours.empty());
    EXPECT_TRUE(ascending(m.cycle_hours));
    // The hours ascend, so a last one below 24 bounds the others as well.
    EXPECT_LT(m.cycle_hours.back(), 24u);
    EXPECT_FALSE(m.fetch_hours.empty());
    EXPECT_TRUE(ascending(m.fetch_hours));
    for (std::uint32_t h : m.fetch_hours) {
        EXPECT_NE(std::ranges::find(m.cycle_hours, h), m.cycle_hours.end()) << "fetched hour " << h;
    }

    EXPECT_FALSE(m.mirrors.empty());
    for (const Mirror& mirror : m.mirrors) {
        EXPECT_TRUE(mirror.base.starts_with("https://")) << mirror.base;
        // Keys are appended to the base as they are, so without the slash the last part of the
        // base would run into the first part of the key.
        EXPECT_TRUE(mirror.base.ends_with("/")) << mirror.base;
        const auto parsed = parse_mirror(mirror.name, m);
        ASSERT_TRUE(parsed.has_value()) << mirror.name;
        EXPECT_EQ(*parsed, mirror);
    }

    EXPECT_FALSE(m.variables.empty());
    for (const ModelVariable& v : m.variables) {
        EXPECT_TRUE(variable_by_key(v.key)) << v.key;
        // Addresses are compared, not values: if two variables of a model shared a key, the lookup
        // could return only one of them and the other would fail here.
        EXPECT_EQ(model_variable(m, v.key), &v) << v.key;
    }
    for (const Variable& d : display_variables(m)) EXPECT_NE(model_variable(m, d.key), nullptr) << d.key;

    // Leads are checked for each hour the model publishes, not only for the hours it is fetched
    // at.
    for (std::uint32_t h : m.cycle_hours) {
        const LeadList leads = cycle_lead_hours(m, sys_days{2026y / 9 / 10} + hours{h});
        EXPECT_FALSE(leads.empty()) << "cycle hour " << h;
        EXPECT_TRUE(ascending(leads)) << "cycle hour " << h;
    }
}

// The ids are listed by hand, so a new model goes through these checks only once its id is added
// here. ComeInTheirOrder fails until its own list grows too, which serves as the reminder.
INSTANTIATE_TEST_SUITE_P(Six, EveryModel, testing::Values("gfs", "ecmwf-ifs", "ecmwf-aifs", "aigfs", "gdps", "icon-eu"),
                         [](const testing::TestParamInfo<std::string_view>& model) {
                             // GoogleTest allows only letters, digits and underscores in the name
                             // of a parameter, so "ecmwf-ifs" becomes "ecmwf_ifs". Two ids that
                             // differ in just that character would collide.
                             std::string name(model.param);
                             std::ranges::replace(name, '-', '_');
                             return name;
                         });

TEST(Models, ComeInTheirOrder) {
    std::vector<std::string_view> ids;
    for (const Model& m : models()) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string_view>{"gfs", "ecmwf-ifs", "ecmwf-aifs", "aigfs", "gdps", "icon-eu"}));
    // Equal addresses show that gfs_model hands out the table's first record itself and not a
    // copy.
    EXPECT_EQ(&gfs_model(), &models()[0]);
}

// The loop tests both directions: icon-eu has to hold exactly these four values, and another model
// that gains a coverage is reported by its id.
TEST(Models, OnlyIconEuHasACoverage) {
    for (const Model& m : models()) {
        if (m.id == "icon-eu") {
            EXPECT_EQ(m.coverage, (Coverage{70.5, -23.5, 29.5, 62.5}));
        } else {
            EXPECT_FALSE(m.coverage) << m.id;
        }
    }
}

// Fields are checked by position, so reordering a model's variables breaks this test even when
// lookups by key still work.
TEST(Models, FieldsOfEachModel) {
    const Model& ifs = *model_by_id("ecmwf-ifs");
    ASSERT_EQ(ifs.variables.size(), 7u);
    EXPECT_EQ(ifs.variables[3].name, "tcc");
    // The scale takes the model's unit to the common one: a cloud cover given as a fraction is
    // multiplied by 100, so 0.4 becomes 40 percent.
    EXPECT_EQ(ifs.variables[3].scale, 100.0f);
    EXPECT_EQ(ifs.variables[5].name, "tp");
    EXPECT_EQ(ifs.variables[5].scale, 1000.0f);
    // The AI model's cloud cover is already a percentage.
    EXPECT_EQ(model_by_id("ecmwf-aifs")->variables[3].scale, 1.0f);

    const Model& aigfs = *model_by_id("aigfs");
    EXPECT_EQ(aigfs.variables[4].key, "apcp");
    EXPECT_EQ(aigfs.variables[4].level, "surface");
    // A first_lead of 1 means that the field has no message at lead 0, and a plan leaves it out
    // there.
    EXPECT_EQ(aigfs.variables[4].first_lead, 1u);
    const Model& gdps = *model_by_id("gdps");
    EXPECT_EQ(gdps.variables[4].name, "PrecipRate_Sfc");
    EXPECT_EQ(gdps.variables[4].first_lead, 1u);
    EXPECT_EQ(gdps.variables[0].first_lead, 0u);

    const Model& gfs = gfs_model();
    ASSERT_EQ(gfs.variables.size(), 8u);
    EXPECT_EQ(gfs.variables[7].key, "gust");
    EXPECT_EQ(gfs.variables[3].level, "entire atmosphere");
    EXPECT_EQ(model_by_id("icon-eu")->variables[5].name, "TOT_PREC");
}

// The delays are worked out from the cycle hour: runs 0 and 12 start at 453 minutes (7 h 33 min),
// runs 6 and 18 at 386 (6 h 26 min), so one fixed pair for the model would not do.
TEST(Models, IfsDelaysDependOnTheRun) {
    const Model& ifs = *model_by_id("ecmwf-ifs");
    EXPECT_EQ(ifs.delay_override(0), (DelayMinutes{453, 456}));
    EXPECT_EQ(ifs.delay_override(12), (DelayMinutes{453, 456}));
    EXPECT_EQ(ifs.delay_override(6), (DelayMinutes{386, 389}));
    EXPECT_EQ(ifs.delay_override(18), (DelayMinutes{386, 389}));
}

struct IdCase {
    std::string text;
    const char* want;  // null: none
};

class ModelById : public testing::TestWithParam<IdCase> {};

TEST_P(ModelById, TrimsAndIgnoresAsciiCase) {
    const Model* m = model_by_id(GetParam().text);
    if (!GetParam().want) {
        EXPECT_EQ(m, nullptr);
    } else {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->id, GetParam().want);
    }
}

// Trimming also removes a no-break space (U+00A0), not just ASCII blanks. Blanks inside the text
// stay, so "g fs" finds nothing, and an underscore does not stand for a hyphen.
INSTANTIATE_TEST_SUITE_P(Texts, ModelById,
                         testing::Values(IdCase{"GFS", "gfs"}, IdCase{" gfs\t", "gfs"}, IdCase{" ICON-EU ", "icon-eu"},
                                         IdCase{"\u00a0Ecmwf-Aifs", "ecmwf-aifs"}, IdCase{"gfs1", nullptr},
                                         IdCase{"", nullptr}, IdCase{"icon_eu", nullptr}, IdCase{"g fs", nullptr}));

// newest_cycle_at, around each model's fetch hours and its publication window.
struct NewestCase {
    std::string id;
    sys_seconds at;
    sys_seconds want;
};

class NewestCycleAt : public testing::TestWithParam<NewestCase> {};

// The match includes the hour itself: gfs at 05:59:59 still gives cycle 0, and at 06:00:00 it
// gives cycle 6.
TEST_P(NewestCycleAt, PicksTheLastFetchHourNotAfterTheTime) {
    EXPECT_EQ(newest_cycle_at(*model_by_id(GetParam().id), GetParam().at), GetParam().want);
}

const sys_days kDay = sys_days{2026y / 1 / 1};

// The times are sums that may pass into a later cycle or day. For ecmwf-ifs 12 h + 453 min is
// 19:33, which gives cycle 18; for aigfs 18 h + 450 min is 01:30 on the next day, which gives that
// day's cycle 0, written as kDay + 24h.
INSTANTIATE_TEST_SUITE_P(
    Times, NewestCycleAt,
    testing::Values(NewestCase{"gfs", kDay + 3h, kDay}, NewestCase{"gfs", kDay + 5h + 59min + 59s, kDay},
                    NewestCase{"gfs", kDay + 6h, kDay + 6h},
                    // Within the publication window the cycle is still the one just begun: delays do not count.
                    NewestCase{"gfs", kDay + 6h + 214min, kDay + 6h}, NewestCase{"gfs", kDay + 6h + 325min, kDay + 6h},
                    NewestCase{"gfs", kDay + 23h + 59min, kDay + 18h},
                    NewestCase{"ecmwf-ifs", kDay + 12h + 453min, kDay + 18h},
                    NewestCase{"ecmwf-aifs", kDay + 345min, kDay + 0h},
                    NewestCase{"aigfs", kDay + 18h + 450min, kDay + 24h}, NewestCase{"gdps", kDay + 11h + 59min, kDay},
                    NewestCase{"gdps", kDay + 12h, kDay + 12h}, NewestCase{"gdps", kDay + 23h + 59min, kDay + 12h},
                    NewestCase{"gdps", kDay + 220min, kDay},
                    // icon-eu publishes every 3 hours but is fetched every 6.
                    NewestCase{"icon-eu", kDay + 3h, kDay}, NewestCase{"icon-eu", kDay + 9h + 159min, kDay + 6h},
                    NewestCase{"icon-eu", kDay + 23h + 59min, kDay + 18h}));

TEST(NewestCycleAt, TakesFinerTimes) {
    // One nanosecond short of 06:00 still belongs to cycle 0, so a finer time has to be rounded
    // down and not to the nearest second.
    const sys_time<nanoseconds> t = kDay + 6h - 1ns;
    EXPECT_EQ(newest_cycle_at(gfs_model(), t), kDay);
    // Before 1970 the hour is still that of the time's own day.
    EXPECT_EQ(newest_cycle_at(gfs_model(), sys_days{1970y / 1 / 1} - 1s), sys_days{1969y / 12 / 31} + 18h);
}

// A record whose first fetch hour is above 0 takes the day before for earlier times.
constexpr std::array<std::uint32_t, 2> kLateHours{3, 15};
// Works on a copy, so the shared gfs record keeps its hours. An array assigned to fetch_hours
// should have static storage, as kLateHours has, so that it outlives the returned record.
Model late_model() {
    Model m = gfs_model();
    m.id = "late";
    m.fetch_hours = kLateHours;
    return m;
}

// At 02:00 neither 3 nor 15 has come, so the answer is the last fetch hour, 15, of the day before.
// The dates make that step cross a year, a month and a leap day: 1 March gives 28 February in 2026
// and 29 February in 2024.
TEST(NewestCycleAt, EarlyTimesGoToTheDayBefore) {
    const Model m = late_model();
    EXPECT_EQ(newest_cycle_at(m, sys_days{2026y / 1 / 1} + 2h), sys_days{2025y / 12 / 31} + 15h);
    EXPECT_EQ(newest_cycle_at(m, sys_days{2026y / 3 / 1} + 2h + 59min), sys_days{2026y / 2 / 28} + 15h);
    EXPECT_EQ(newest_cycle_at(m, sys_days{2024y / 3 / 1}), sys_days{2024y / 2 / 29} + 15h);
    EXPECT_EQ(newest_cycle_at(m, sys_days{2026y / 3 / 1} + 3h), sys_days{2026y / 3 / 1} + 3h);
    EXPECT_EQ(newest_cycle_at(m, sys_days{2026y / 3 / 1} + 14h), sys_days{2026y / 3 / 1} + 3h);
}

// The death checks run the call in a child process and match the text against its error output.
// GoogleTest runs suites whose names end in DeathTest ahead of the others.
TEST(NewestCycleAtDeathTest, RecordsMustBeSound) {
    Model none = gfs_model();
    none.fetch_hours = {};
    EXPECT_DEATH(newest_cycle_at(none, kDay), "a model fetches a cycle");
    static constexpr std::array<std::uint32_t, 2> kBad{0, 24};
    Model bad = gfs_model();
    bad.fetch_hours = kBad;
    // The record is refused for its hour 24 even at 01:00, where its hour 0 would have given an
    // answer.
    EXPECT_DEATH(newest_cycle_at(bad, kDay + 1h), "a cycle hour");
}

struct MirrorCase {
    std::string model;
    std::string text;
    std::string name;
    std::string base_suffix;  // the whole base for "local", else the end of the base
};

class ParseMirrorAccepts : public testing::TestWithParam<MirrorCase> {};

TEST_P(ParseMirrorAccepts, ByNameOrBase) {
    auto got = parse_mirror(GetParam().text, *model_by_id(GetParam().model));
    ASSERT_TRUE(got) << got.error().chain();
    EXPECT_EQ(got->name, GetParam().name);
    if (GetParam().name == "local") {
        EXPECT_EQ(got->base, GetParam().base_suffix);
    } else {
        EXPECT_TRUE(got->base.ends_with(GetParam().base_suffix)) << got->base;
    }
}

// A name is matched after trimming and without regard to case, and "google" is another word for
// gcs, with a base that depends on the model. A URL becomes a mirror called "local": its case is
// kept, blanks around it go, and a closing slash is added only where there is none, so "Grib"
// gains one and "/x/" stays.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseMirrorAccepts,
    testing::Values(MirrorCase{"gfs", "Google", "gcs", ".com/global-forecast-system/"},
                    MirrorCase{"gfs", " GOOGLE ", "gcs", "/global-forecast-system/"},
                    MirrorCase{"gfs", "AWS", "aws", ".com/"}, MirrorCase{"gfs", "azure", "azure", "/gfs/"},
                    MirrorCase{"ecmwf-ifs", "ecmwf", "ecmwf", "/forecasts/"},
                    MirrorCase{"ecmwf-aifs", "google", "gcs", "/ecmwf-open-data/"},
                    MirrorCase{"icon-eu", "DWD", "dwd", "/weather/nwp/"},
                    MirrorCase{"gfs", "http://127.0.0.1:8090", "local", "http://127.0.0.1:8090/"},
                    MirrorCase{"gfs", " https://127.0.0.1:8090/x/ ", "local", "https://127.0.0.1:8090/x/"},
                    MirrorCase{"aigfs", "HTTP://Example.org/Grib", "local", "HTTP://Example.org/Grib/"}));

struct MirrorRefusal {
    std::string model;
    std::string text;
    std::string chain;
};

class ParseMirrorRefuses : public testing::TestWithParam<MirrorRefusal> {};

TEST_P(ParseMirrorRefuses, NamingTheModelsMirrors) {
    auto got = parse_mirror(GetParam().text, *model_by_id(GetParam().model));
    ASSERT_FALSE(got);
    // The whole message is compared, so renaming, adding or reordering a model's mirrors changes
    // the expected texts below.
    EXPECT_EQ(got.error().chain(), GetParam().chain);
}

// The message repeats the text trimmed but in its own case, as " nomads " and "Google" show, and
// lists the mirrors of the model asked for. Google is unknown to aigfs although gfs takes it.
// Another scheme, or "http:/" with a single slash, does not count as a base URL.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseMirrorRefuses,
    testing::Values(
        MirrorRefusal{"aigfs", "Google",
                      "unknown mirror Google for aigfs (aws, or a base URL such as http://127.0.0.1:8090/)"},
        MirrorRefusal{"gfs", " nomads ",
                      "unknown mirror nomads for gfs (aws, gcs, azure, or a base URL such as "
                      "http://127.0.0.1:8090/)"},
        MirrorRefusal{"gdps", "ftp://dd.weather.gc.ca/",
                      "unknown mirror ftp://dd.weather.gc.ca/ for gdps (eccc, or a base URL such as "
                      "http://127.0.0.1:8090/)"},
        MirrorRefusal{"gfs", "http:/",
                      "unknown mirror http:/ for gfs (aws, gcs, azure, or a base URL such as "
                      "http://127.0.0.1:8090/)"},
        MirrorRefusal{"gfs", "",
                      "unknown mirror  for gfs (aws, gcs, azure, or a base URL such as http://127.0.0.1:8090/)"}));

}  // namespace
}  // namespace mrv::fetch
