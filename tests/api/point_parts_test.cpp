// The parts of the weather at points that tables show best: the readout and its failing kind,
// the display field counts of a run, the game's delay and active run, the blend's share, the
// lead groups of a series and the pressure centres on hand-drawn fields.
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/weather/runs_endpoint.hpp"
#include "api/weather/weather_series.hpp"
#include "api/weather/wind_readout.hpp"
#include "base/log_capture.hpp"
#include "fields/field_sampling.hpp"
#include "fields/pressure_centres.hpp"
#include "fields/run_display_fields.hpp"
#include "support/field_fixture.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono;
using test_support::field_run;
using test_support::FieldData;

// GoogleTest builds a new fixture for each test, so each starts with a field cache of its own;
// within a test, every context is put together from the same data, lock and cache.
class ReadoutTest : public ::testing::Test {
protected:
    fields::FieldContext context() {
        return fields::FieldContext{data.dir(), data.shared(), lock, cache, fields::OnDemandWait{}};
    }

    FieldData data;
    NamedMutex lock{"fields lock"};
    fields::FieldCache cache{};
};

// Hour 1.5 lies midway between leads 0 and 3, so each kind needs both files: clouds give 40 + (60
// - 40) * 0.5 = 50. Temperature can be read at lead 3 alone and has to come back absent without
// costing the other kinds their values.
TEST_F(ReadoutTest, AFailingKindIsAbsentAndLogged) {
    const wind::SharedRun run = field_run("gfs", {0, 3});
    for (std::uint32_t lead : {0u, 3u}) {
        data.write("gfs", lead, "tcdc", lead == 0 ? 40 : 60);
        data.write("gfs", lead, "prate", 0.001);
        data.write("gfs", lead, "tmp2", 300);
        data.write("gfs", lead, "csnow", 1);
    }
    // The temperature of lead 0 is no GRIB message any more.
    std::ofstream(data.dir() / "gfs/TMP_2m-0.grib2", std::ios::binary | std::ios::trunc) << "not a message";
    // Has to exist before the readout, or the line about the failing kind would not be captured.
    mrv::testing_support::LogCapture log;
    const fields::PointReadout r = fields::readout_fields(context(), *run, 9.5, 1.5, 1.5);
    EXPECT_EQ(r.clouds, 50.0f);
    EXPECT_TRUE(r.rain.has_value());
    EXPECT_FALSE(r.temp.has_value());
    EXPECT_EQ(r.snow, 1.0f);
    EXPECT_NE(log.text().find("readout kind=temp"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("kind=clouds"), std::string::npos) << log.text();
}

// Three outcomes are kept apart: a value, an empty value when a needed lead has no field, and an
// error when the time or place lies outside the run.
TEST_F(ReadoutTest, SampleFieldReadsTheLeadsItNeeds) {
    const wind::SharedRun run = field_run("gfs", {0, 3, 6});
    data.write("gfs", 0, "tcdc", 40);
    data.write("gfs", 3, "tcdc", 60);
    struct Case {
        std::string name;
        double hours;
        double lat, lon;
        std::optional<float> value;
        std::string error;
    };
    // At hour 3 lead 6 has no weight, so its missing field does no harm; at 4.5 it is needed and
    // the value is empty. Hour -1 with latitude 50 breaks both limits and must report the time,
    // which fixes the order of the two checks.
    const std::vector<Case> cases{
        {"at a lead, the next one missing", 3, 9, 1, 60.0f, ""},
        {"between two leads", 1.5, 9, 1, 50.0f, ""},
        {"the second lead missing", 4.5, 9, 1, std::nullopt, ""},
        {"before the first lead", -1, 9, 1, std::nullopt, "-1.000 h after the cycle is before the first lead (0 h)"},
        {"time before place", -1, 50, 1, std::nullopt, "-1.000 h after the cycle is before the first lead (0 h)"},
        {"outside the grid", 1, 50, 1, std::nullopt, "latitude 50 is outside the grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = fields::sample_field(context(), *run, fields::FieldKind::clouds, c.lat, c.lon, c.hours);
        if (!c.error.empty()) {
            ASSERT_FALSE(v.has_value());
            EXPECT_EQ(v.error().chain(), c.error);
            continue;
        }
        ASSERT_TRUE(v.has_value()) << v.error().chain();
        EXPECT_EQ(*v, c.value);
    }
}

fetch::LeadVariables listed(std::uint32_t lead, std::vector<std::string> names) { return {lead, std::move(names)}; }

TEST(RunDisplayFields, CountsALeadByItsOwnMessages) {
    struct Case {
        std::string name;
        std::string model;
        std::vector<std::uint32_t> leads;
        std::vector<fetch::LeadVariables> catalogued;
        std::string expected;
    };
    std::vector<std::uint32_t> hourly;
    for (std::uint32_t h = 0; h <= 12; ++h) hourly.push_back(h);
    std::vector<fetch::LeadVariables> gfs;
    // Gives the fields different counts over the 13 leads: PRATE at each (13), TCDC at 0 to 6 (7),
    // TMP at the even ones (7) and CSNOW at 12 alone (1).
    for (std::uint32_t h = 0; h <= 12; ++h) {
        std::vector<std::string> names{"PRATE", "UGRD", "VGRD"};
        if (h <= 6) names.push_back("TCDC");
        if (h % 2 == 0) names.push_back("TMP");
        if (h == 12) names.push_back("CSNOW");
        std::ranges::sort(names);
        gfs.push_back(listed(h, names));
    }
    // With ecmwf-ifs, ASNOW is listed at leads 3 and 6 but snow counts once: only lead 3 has APCP
    // beside it. With aigfs, lead 0 lists nothing and still counts for rain, giving 2, whereas gfs
    // with nothing listed gets 0.
    const std::vector<Case> cases{
        {"gfs", "gfs", hourly, gfs, R"({"clouds":7,"rain":13,"temp":7,"snow":1})"},
        {"nothing catalogued", "gfs", {0, 3}, {}, R"({"clouds":0,"rain":0,"temp":0,"snow":0})"},
        {"ecmwf-ifs accumulations",
         "ecmwf-ifs",
         {0, 3, 6},
         {listed(0, {"APCP"}), listed(3, {"APCP", "ASNOW"}), listed(6, {"ASNOW"})},
         R"({"clouds":0,"rain":2,"temp":0,"snow":1})"},
        {"aigfs: no rain due at lead 0",
         "aigfs",
         {0, 6},
         {listed(6, {"APCP"})},
         R"({"clouds":0,"rain":2,"temp":0,"snow":0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as text, so the order of the keys is checked too; a JSON type that sorts them
        // would put snow before temp.
        EXPECT_EQ(fields::run_display_fields(*fetch::model_by_id(c.model), c.catalogued, c.leads).dump(), c.expected);
    }
}

TEST(RunsParts, GameDelayInWholeMinutes) {
    struct Case {
        nanoseconds delay;
        double hours;
    };
    // The delay is cut to whole minutes before it becomes hours: 90 s counts as one minute, 1/60
    // h, and 59 s as none.
    for (const Case& c :
         std::vector<Case>{{hours(6), 6}, {seconds(90), 1.0 / 60}, {seconds(59), 0}, {minutes(30), 0.5}}) {
        SCOPED_TRACE(c.delay.count());
        EXPECT_EQ(game_delay_hours(c.delay), c.hours);
    }
}

wind::SharedRun run_at(fetch::Cycle cycle) {
    auto run = wind::check_leads(cycle, test_support::kFieldGrid, {0, 24}, std::vector<std::int16_t>(24, 100),
                                 std::vector<std::int16_t>(24, 0), std::nullopt);
    // Throws because GoogleTest's fatal assertions work only in functions that return void, and
    // here there is no run to return.
    if (!run) throw std::runtime_error(run.error().chain());
    return std::make_shared<const wind::Run>(std::move(*run));
}

TEST(RunsParts, ActiveRunFollowsTheDueCycle) {
    const sys_days day = sys_days(year(2026) / 9 / 10);
    const std::vector<wind::SharedRun> runs{run_at(day), run_at(day + hours(6))};
    struct Case {
        Instant now;
        fetch::Cycle active;
        std::vector<wind::SharedRun> runs;
    };
    // With a delay of 6 hours the 06Z cycle is due from 12:00 on, so 11:59 still gives 00Z. When
    // no loaded run is due yet, as at 05:00 or with 06Z alone at 11:00, the earliest loaded one is
    // used instead of none.
    const std::vector<Case> cases{
        {day + hours(11) + minutes(59), day, runs},
        {day + hours(12), day + hours(6), runs},
        {day + hours(5), day, runs},
        {day + hours(11), day + hours(6), {runs[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rfc3339(c.now));
        const wind::SharedRun active = active_run(c.runs, c.now, hours(6));
        ASSERT_TRUE(active);
        EXPECT_EQ(active->cycle, c.active);
    }
    EXPECT_FALSE(active_run({}, day, hours(6)));
}

TEST(WindReadoutParts, BlendShare) {
    const sys_days day = sys_days(year(2026) / 9 / 10);
    auto blend = wind::RunBlend::make({run_at(day), run_at(day + hours(6))}, hours(6), 1);
    ASSERT_TRUE(blend) << blend.error().chain();
    // The newer run's 06:00 plus the 6 hours of delay, the moment its share starts to grow from
    // zero.
    const double in_force = static_cast<double>(duration_cast<seconds>((day + hours(12)).time_since_epoch()).count());
    struct Case {
        double after;  // seconds after the new run came in force
        std::string json;
    };
    // The blend lasts 3 hours, and the share is the part of them gone by, to three places: 3600 /
    // 10800 = 0.333. The start belongs to the blend, with share 0.0; the end does not, so at 10800
    // s there is nothing to report.
    const std::vector<Case> cases{
        {-1, ""},
        {0, R"({"from":"2026-09-10T00:00:00Z","to":"2026-09-10T06:00:00Z","share":0.0})"},
        {3600, R"({"from":"2026-09-10T00:00:00Z","to":"2026-09-10T06:00:00Z","share":0.333})"},
        {5400, R"({"from":"2026-09-10T00:00:00Z","to":"2026-09-10T06:00:00Z","share":0.5})"},
        {7200, R"({"from":"2026-09-10T00:00:00Z","to":"2026-09-10T06:00:00Z","share":0.667})"},
        {10800, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        const auto json = blend_json(blend_runs_at(&*blend, in_force + c.after));
        EXPECT_EQ(json ? json->dump() : std::string(), c.json);
    }
    EXPECT_FALSE(blend_json(blend_runs_at(nullptr, in_force)));
}

TEST(WeatherSeriesParts, LeadGroups) {
    auto place = [](std::size_t first, std::size_t second, bool used) {
        return PointPlace{first, second, used, used ? 0.5f : 0.0f, {}};
    };
    const std::vector<PointPlace> places{place(2, 3, true), place(0, 0, false), place(2, 2, false), place(1, 2, true),
                                         place(3, 4, false)};
    const LeadGroups groups = group_points_by_lead(places);
    // A point joins the group of its first lead, and that of its second only when the second is
    // used. Point 0 (2 and 3, used) is in both groups; point 4 (3 and 4, unused) is in group 3
    // alone, so no group 4 is made.
    const LeadGroups expected{{0, {1}}, {1, {3}}, {2, {0, 2, 3}}, {3, {0, 4}}};
    EXPECT_EQ(groups, expected);
}

TEST_F(ReadoutTest, WeatherSeriesBlendsInTime) {
    const wind::SharedRun run = field_run("gfs", {0, 3, 6});
    data.write("gfs", 0, "tcdc", 40);
    data.write("gfs", 3, "tcdc", 60);
    data.write("gfs", 0, "tmp2", 280);
    std::vector<PointPlace> places;
    for (double hours : {0.0, 1.5, 3.0, 4.5, 1.0}) {
        const auto b = run->bracket(hours);
        const auto cell = run->locate(9, 1);
        // The second lead is used only when it differs from the first and has weight, so hour 3.0
        // reads lead 3 alone and keeps its clouds although lead 6 has none. The hours and the
        // place have to lie inside the run, since both results are dereferenced directly.
        places.push_back({b->i0, b->i1, b->i1 != b->i0 && b->w != 0, b->w, *cell});
    }
    std::vector<std::uint32_t> queued;
    const OnDemandQueue queue = [&](const fetch::Model&, fetch::Cycle, std::span<const std::uint32_t> leads) {
        queued.assign(leads.begin(), leads.end());
    };
    auto values = weather_series(context(), queue, *run, places);
    ASSERT_TRUE(values) << values.error().chain();
    struct Case {
        std::size_t point;
        std::optional<float> clouds;
        std::optional<float> temp;
    };
    // Temperature exists at lead 0 alone, so only point 0 gets one: 280 - 273.15 = 6.85 °C. Point
    // 4, at hour 1, lies a third of the way from 40 to 60, about 46.67; it is written out in float
    // steps because clouds are compared exactly.
    const std::vector<Case> cases{{0, 40.0f, 280.0f - 273.15f},
                                  {1, 50.0f, std::nullopt},
                                  {2, 60.0f, std::nullopt},
                                  {3, std::nullopt, std::nullopt},
                                  {4, 40.0f + (60.0f - 40.0f) * (1.0f / 3), std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        // Within a point's values, index 0 holds clouds and index 2 temperature.
        EXPECT_EQ((*values)[c.point][0], c.clouds);
        EXPECT_EQ((*values)[c.point][2].has_value(), c.temp.has_value());
        if (c.temp && (*values)[c.point][2]) {
            EXPECT_NEAR(*(*values)[c.point][2], *c.temp, 1e-4);
        }
    }
    // Every lead misses rain and snow, so each is queued once; nothing waited for them.
    EXPECT_EQ(queued, (std::vector<std::uint32_t>{0, 3, 6}));
}

// ---- Pressure centres on hand-drawn fields ----

struct Drawn {
    wind::LatLonGrid grid;
    std::vector<float> hpa;

    Drawn(wind::LatLonGrid g, float background) : grid(g), hpa(g.points(), background) {}
    void set(std::uint32_t row, std::uint32_t col, float value) { hpa[std::size_t(row) * grid.ni + col] = value; }
    // Hands the same drawing over twice, in hPa as the field searched and in Pa as the field the
    // reported pressure is read from, so the two agree in these tests.
    std::vector<fields::PressureCentre> centres() const {
        std::vector<float> pa(hpa.size());
        for (std::size_t i = 0; i < hpa.size(); ++i) pa[i] = hpa[i] * 100;
        return fields::find_centres(grid, hpa, pa);
    }
};

// 10° cells over the globe: row r at 90 - 10 r, column c at 10 c.
const wind::LatLonGrid kGlobe10{36, 19, 90, 0, 10, 10};

TEST(PressureCentres, Persistence) {
    struct Case {
        std::string name;
        float saddle;  // between a low of 1000 and one of 1005
        std::vector<double> persistences;
    };
    // The deeper low is measured to the background: 1020 - 1000 = 20. The shallower one is
    // measured to the saddle where it meets the deeper: 1007 - 1005 = 2.0 is just enough to be
    // reported, 1.9 is not. The deeper low comes first, and the flat background is not reported as
    // a high.
    const std::vector<Case> cases{
        {"saddle 1.9 above", 1006.9f, {20.0}},
        {"saddle 2.0 above", 1007.0f, {20.0, 2.0}},
        {"saddle 3.0 above", 1008.0f, {20.0, 3.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d(kGlobe10, 1020);
        d.set(9, 5, 1000);
        d.set(9, 6, c.saddle);
        d.set(9, 7, 1005);
        const auto centres = d.centres();
        std::vector<double> found;
        for (const fields::PressureCentre& p : centres) {
            EXPECT_EQ(p.kind, 'L');
            found.push_back(p.persistence);
        }
        EXPECT_EQ(found, c.persistences);
        ASSERT_FALSE(centres.empty());
        EXPECT_EQ(centres[0].lat, 0.0);
        EXPECT_EQ(centres[0].lon, 50.0);
        EXPECT_EQ(centres[0].hpa, 1000.0);
        if (centres.size() > 1) {
            EXPECT_EQ(centres[1].lon, 70.0);
        }
    }
}

TEST(PressureCentres, Places) {
    struct Case {
        std::string name;
        wind::LatLonGrid grid;
        std::vector<std::tuple<std::uint32_t, std::uint32_t, float>> cells;
        std::vector<std::pair<double, double>> expected;  // lat, lon of each low
    };
    // Rows 0 and 1 lie at 75.1 and 75.0 degrees, one on each side of the latitude limit, and 36
    // columns of 10 degrees close the circle. The regional grid does not close, so its outer rows
    // and columns are borders.
    const wind::LatLonGrid band{36, 20, 75.1, 0, 0.1, 10};
    const wind::LatLonGrid regional{20, 20, 50, 0, 1, 1};
    // Columns 35 and 0 touch because the grid goes round the globe: the low over 350 and 0 degrees
    // is one, placed at its deepest cell, 350 - 360 = -10. Of three equal cells the first in row
    // order, row 9 column 5, gives the place.
    const std::vector<Case> cases{
        {"a plateau is one low, at its first cell", kGlobe10, {{9, 5, 1000}, {9, 6, 1000}, {10, 5, 1000}}, {{0, 50}}},
        {"a low across 180 is one, in the last column", kGlobe10, {{9, 35, 1000}, {9, 0, 1001}}, {{0, -10}}},
        {"a low at 180 is at -180", kGlobe10, {{9, 18, 1000}}, {{0, -180}}},
        {"latitude 75 kept", band, {{1, 4, 1000}}, {{75.0, 40}}},
        {"latitude 75.1 dropped", band, {{0, 4, 1000}}, {}},
        {"beyond 85 takes no part", kGlobe10, {{0, 4, 1000}}, {}},
        {"a regional low inside", regional, {{10, 10, 1000}}, {{40, 10}}},
        {"a regional low on the first row", regional, {{0, 10, 1000}}, {}},
        {"a regional low on the last column", regional, {{10, 19, 1000}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d(c.grid, 1020);
        for (const auto& [r, col, v] : c.cells) d.set(r, col, v);
        std::vector<std::pair<double, double>> lows;
        for (const fields::PressureCentre& p : d.centres()) {
            if (p.kind == 'L') lows.emplace_back(p.lat, p.lon);
        }
        ASSERT_EQ(lows.size(), c.expected.size());
        for (std::size_t i = 0; i < lows.size(); ++i) {
            // Latitude 75.1 less a step of 0.1 is not exact in binary, so latitudes get a
            // tolerance; the longitudes are whole degrees and are compared exactly.
            EXPECT_NEAR(lows[i].first, c.expected[i].first, 1e-9);
            EXPECT_EQ(lows[i].second, c.expected[i].second);
        }
    }
}

TEST(PressureCentres, LowsBeforeHighsAndTheExtremeNearby) {
    Drawn uniform(kGlobe10, 1013.25f);
    EXPECT_TRUE(uniform.centres().empty());

    Drawn d(kGlobe10, 1010);
    d.set(9, 5, 990);
    d.set(5, 20, 1030);
    const auto centres = d.centres();
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_EQ(centres[0].kind, 'L');
    EXPECT_EQ(centres[1].kind, 'H');
    // Each of the two is measured to the opposite extreme of the field: 1030 - 990 = 40 for both.
    EXPECT_EQ(centres[0].persistence, 40.0);
    EXPECT_EQ(centres[1].persistence, 40.0);
    EXPECT_EQ(centres[1].lat, 40.0);
    EXPECT_EQ(centres[1].lon, -160.0);

    // The reported pressure is the run's own lowest within 100 km, rounded half away from zero.
    const wind::LatLonGrid fine{360, 181, 90, 0, 1, 1};
    // The smoothed field, in hPa, decides where the low is and its persistence, 1013 - 1000 = 13;
    // msl, in Pa, gives the pressure reported.
    std::vector<float> smoothed(fine.points(), 1013), msl(fine.points(), 101325);
    smoothed[std::size_t(40) * 360 + 100] = 1000;
    msl[std::size_t(40) * 360 + 100] = 100100;
    msl[std::size_t(40) * 360 + 101] = 100045;  // 85 km east at 50°N
    msl[std::size_t(40) * 360 + 102] = 99000;  // 170 km east
    const auto lows = fields::centres_pass(fine, smoothed, msl, +1);
    ASSERT_EQ(lows.size(), 1u);
    // 100045 Pa is 1000.45 hPa, lower than the 1001 hPa at the centre itself, and becomes 1000.5;
    // the 990 hPa at 170 km is too far off to count.
    EXPECT_EQ(lows[0].hpa, 1000.5);
    EXPECT_EQ(lows[0].persistence, 13.0);
}

}  // namespace
}  // namespace mrv::api::test
