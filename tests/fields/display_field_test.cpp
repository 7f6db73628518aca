/*
 * Follows a display field from its name to its values. A kind and a model select a source, the
 * source decides which catalogued messages are needed, and those messages are decoded into display
 * units. Pressure is the exception: it comes from the run itself and is smoothed. The tests take
 * these stages one by one and then together through made(), including the cases where no field
 * exists and those where a message does not belong to the run.
 */
#include "fields/display_field.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fields/field_messages.hpp"
#include "fields/field_source.hpp"
#include "fields/pressure_smoothing.hpp"
#include "support/fetch_shorthand.hpp"
#include "support/field_fixture.hpp"

namespace mrv::fields {
namespace {

using test_support::field_run;
using test_support::FieldData;

using test_support::model;

// Shortens a source to a text that fits in the table of expectations. The last return stands for
// the alternative not tested above it, the run's own pressure.
std::string source_text(const std::optional<FieldSource>& source) {
    if (!source) return "none";
    if (const auto* s = std::get_if<SingleSource>(&*source)) return std::string(s->variable.key);
    if (std::holds_alternative<AccumulatedSource>(*source)) return "apcp acc";
    if (std::holds_alternative<SnowShareSource>(*source)) return "asnow+apcp";
    return "run";
}

TEST(FieldKind, NamesAreExact) {
    const std::vector<std::pair<std::string, std::optional<FieldKind>>> cases{{"clouds", FieldKind::clouds},
                                                                              {"rain", FieldKind::rain},
                                                                              {"temp", FieldKind::temp},
                                                                              {"snow", FieldKind::snow},
                                                                              {"pressure", FieldKind::pressure},
                                                                              {"Rain", std::nullopt},
                                                                              {"CLOUDS", std::nullopt},
                                                                              {"wind", std::nullopt},
                                                                              {"", std::nullopt},
                                                                              {"temp ", std::nullopt}};
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(parse_field_kind(name), kind);
    }
}

TEST(FieldSource, EachModelsSourcesInOrder) {
    // clouds, rain, temp, snow, pressure
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"gfs", {"tcdc", "prate", "tmp2", "csnow", "run"}},
        {"ecmwf-ifs", {"tcdc", "apcp acc", "tmp2", "asnow+apcp", "run"}},
        {"ecmwf-aifs", {"tcdc", "apcp acc", "tmp2", "asnow+apcp", "run"}},
        {"aigfs", {"none", "apcp acc", "tmp2", "none", "run"}},
        {"gdps", {"tcdc", "prate", "tmp2", "none", "run"}},
        {"icon-eu", {"tcdc", "apcp acc", "tmp2", "none", "run"}},
    };
    for (const auto& [id, expected] : cases) {
        // The numeric value of the kind doubles as the column of the table, so the enumerators
        // have to stay in the order clouds, rain, temp, snow, pressure.
        for (std::uint8_t k = 0; k < 5; ++k) {
            const auto kind = static_cast<FieldKind>(k);
            SCOPED_TRACE(id + " " + std::string(field_kind_name(kind)));
            EXPECT_EQ(source_text(field_source(kind, model(id))), expected[k]);
        }
    }
}

TEST(SnowShare, ShareOfThePrecipitation) {
    struct Case {
        const char* name;
        float an, ab, pn, pb, share;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The share is (an - ab) / (pn - pb), held between 0 and 1: 0.5 / 1 gives 0.5, 5 / 1 is cut to
    // 1, and -1 / 1 is raised to 0. In the first case 1 / 0.01 would be far above 1, but so little
    // precipitation counts as none and gives 0.
    const std::vector<Case> cases{
        {"0.01 mm fell: no snow", 1, 0, 1.01f, 1, 0},
        {"nothing fell", 2, 1, 3, 3, 0},
        {"half as snow", 1.5f, 1, 2, 1, 0.5f},
        {"more snow than precipitation", 5, 0, 2, 1, 1},
        {"snow decreased", 0, 1, 2, 1, 0},
        {"snow not a number", nan, 1, 2, 1, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float an[] = {c.an}, ab[] = {c.ab}, pn[] = {c.pn}, pb[] = {c.pb};
        const auto out = snow_share(an, ab, pn, pb);
        ASSERT_EQ(out.size(), 1u);
        // NaN is unequal to itself and needs its own check. It must come through as NaN and not be
        // clamped to 0, which would read as no snow.
        if (std::isnan(c.share)) {
            EXPECT_TRUE(std::isnan(out[0]));
        } else {
            EXPECT_EQ(out[0], c.share);
        }
    }
}

TEST(PressureSmoothing, HalfWidthsOfAQuarterDegreeGlobe) {
    const wind::LatLonGrid grid{1440, 721, 90, 0, 0.25, 0.25};
    EXPECT_TRUE(grid_is_global(grid));
    EXPECT_EQ(column_half_width(grid), 3u);
    // Columns draw together toward the poles, so the box takes in more of them. Row 120 lies at 90
    // - 120 * 0.25 = 60 degrees, where they are half as far apart as at the equator, and the half
    // width goes from 3 to 7. It stops at 40, which also covers the pole rows, where the spacing
    // shrinks to nothing.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> rows{{360, 3}, {120, 7}, {20, 40}, {0, 40}, {720, 40}};
    for (const auto& [row, k] : rows) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(row_half_width(grid, row), k);
    }
    // Few columns: the box never exceeds half the row.
    EXPECT_EQ(row_half_width(wind::LatLonGrid{5, 1, 0, 0, 0.01, 0.01}, 0), 2u);
}

TEST(PressureSmoothing, WrapsOnAGlobeAndRepeatsEdgesOtherwise) {
    // One row at the equator, 1° apart: k = 1 (d = 0.9 cells); a single row keeps its values
    // through the column passes.
    auto spike = [](std::uint32_t ni) {
        std::vector<float> v(ni, 1000.0f);
        v[0] = 1027.0f;
        return v;
    };
    const wind::LatLonGrid global{360, 1, 0, 0, 1, 1};
    const auto g = smooth_pressure(global, spike(360));
    EXPECT_GT(g[359], 1000.0f);  // the spike reaches round the globe
    // Columns 359 and 1 are both one step from the spike when the row wraps, so they get the same
    // weight.
    EXPECT_EQ(g[359], g[1]);
    const wind::LatLonGrid regional{10, 1, 0, 0, 1, 1};
    const auto r = smooth_pressure(regional, spike(10));
    // Three passes with half width 1 reach three columns at most. Column 9 is nine away and keeps
    // its value, which it would not if this row wrapped.
    EXPECT_EQ(r[9], 1000.0f);
    EXPECT_GT(r[0], r[1]);
    // Three passes of a box of 3: weights 7/27 at the centre; the edge repeats the spike twice.
    EXPECT_NEAR(g[0], 1000.0 + 27.0 * 7 / 27, 1e-3);
    // The weights add up to 1, so an even field has to come out unchanged, at the edges and in
    // rows away from the equator as well.
    const wind::LatLonGrid flat{8, 5, 10, 0, 1, 1};
    for (float v : smooth_pressure(flat, std::vector<float>(40, 1013.25f))) EXPECT_FLOAT_EQ(v, 1013.25f);
}

TEST(FindFieldMessages, StatesOfTheMessages) {
    FieldData data;
    data.write("aigfs", 1, "apcp", 1);
    data.write("ecmwf-ifs", 3, "apcp", 0.004);
    struct Case {
        const char* name;
        const char* model;
        std::vector<std::uint32_t> leads;
        std::size_t index;
        FieldKind kind;
        std::vector<FieldMessage> messages;
    };
    // An accumulated kind needs the message of its lead and of the one before. At the first lead
    // there is none before, so the list is empty. ZeroMessage stands in for the accumulation at
    // lead 0, and MissingMessage names the lead that is not catalogued. Snow lists its four in the
    // order snow now, snow before, precipitation now, precipitation before.
    const std::vector<Case> cases{
        {"aigfs rain at its second lead",
         "aigfs",
         {0, 1},
         1,
         FieldKind::rain,
         {FoundMessage{"aigfs/APCP_sfc-1.grib2", 1}, ZeroMessage{}}},
        {"gdps rain at lead 0", "gdps", {0, 3}, 0, FieldKind::rain, {NotProvidedMessage{}}},
        {"ecmwf rain at the first lead", "ecmwf-ifs", {0, 3}, 0, FieldKind::rain, {}},
        {"ecmwf rain not downloaded before",
         "ecmwf-ifs",
         {0, 3},
         1,
         FieldKind::rain,
         {FoundMessage{"ecmwf-ifs/APCP_sfc-3.grib2", 3}, MissingMessage{0}}},
        {"ecmwf snow",
         "ecmwf-ifs",
         {0, 3},
         1,
         FieldKind::snow,
         {MissingMessage{3}, MissingMessage{0}, FoundMessage{"ecmwf-ifs/APCP_sfc-3.grib2", 3}, MissingMessage{0}}},
        {"gfs clouds missing", "gfs", {0, 3}, 1, FieldKind::clouds, {MissingMessage{3}}},
        {"pressure", "gfs", {0, 3}, 1, FieldKind::pressure, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = field_run(c.model, c.leads);
        auto found = data.shared().with(
            [&](fetch::Catalogue& cat) { return find_field_messages(cat, *run, model(c.model), c.index, c.kind); });
        ASSERT_TRUE(found) << found.error().chain();
        ASSERT_TRUE(*found);
        EXPECT_EQ((*found)->messages, c.messages);
    }
    // A model without a source for the kind gives no result at all. That differs from the empty
    // message list above, where a field can still be made.
    const auto aigfs = field_run("aigfs", {0, 1});
    auto none = data.shared().with(
        [&](fetch::Catalogue& cat) { return find_field_messages(cat, *aigfs, model("aigfs"), 0, FieldKind::clouds); });
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

// The field made through the catalogue as the field cache makes it.
Result<std::optional<std::vector<float>>> made(FieldData& data, const wind::Run& run, std::size_t index,
                                               FieldKind kind) {
    const fetch::Model& m = model(run.model);
    auto found =
        data.shared().with([&](fetch::Catalogue& cat) { return find_field_messages(cat, run, m, index, kind); });
    // Three outcomes are kept apart: an error, no field, and the field's values. The files are
    // decoded after with() has returned, so the shared catalogue is not held meanwhile.
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::nullopt;
    return make_field(data.dir(), run, m, index, kind, **found);
}

TEST(MakeField, ValuesInTheDisplayUnits) {
    FieldData data;
    // Binary fractions decode exactly whatever the packing.
    data.write("gfs", 0, "prate", 0.0009765625);
    data.write("gfs", 0, "tmp2", 300);
    data.write("gfs", 0, "tcdc", 50);
    data.write("gfs", 0, "csnow", 1);
    data.write("ecmwf-ifs", 0, "tcdc", 0.5);
    data.write("ecmwf-ifs", 3, "apcp", 0.0009765625);
    data.write("ecmwf-ifs", 6, "apcp", 0.00390625);
    // Less than the amount at lead 6, so the difference between the two is negative and the rain
    // must come out as 0.
    data.write("ecmwf-ifs", 9, "apcp", 0.002);
    data.write("aigfs", 3, "apcp", 6);
    data.write("ecmwf-aifs", 3, "apcp", 0.001953125);
    data.write("ecmwf-aifs", 6, "apcp", 0.0029296875);
    data.write("ecmwf-aifs", 3, "asnow", 0.0009765625);
    data.write("ecmwf-aifs", 6, "asnow", 0.00146484375);
    struct Case {
        const char* name;
        const char* model;
        std::vector<std::uint32_t> leads;
        std::size_t index;
        FieldKind kind;
        std::optional<float> value;  // every point's; none: no field
    };
    // A rate per second is multiplied by 3600: 0.0009765625 gives 3.515625 mm per hour. ECMWF
    // accumulations are in metres, so the rain from lead 3 to 6 is (3.90625 - 0.9765625) / 3 =
    // 0.9765625. AIGFS is in millimetres already: 6 / 3 = 2. The snow share is 0.48828125 /
    // 0.9765625 = 0.5.
    const std::vector<Case> cases{
        {"gfs rain", "gfs", {0, 3}, 0, FieldKind::rain, 3.515625f},
        {"gfs temp", "gfs", {0, 3}, 0, FieldKind::temp, 300.0f + -273.15f},
        {"gfs clouds", "gfs", {0, 3}, 0, FieldKind::clouds, 50.0f},
        {"gfs snow", "gfs", {0, 3}, 0, FieldKind::snow, 1.0f},
        {"gfs clouds not downloaded", "gfs", {0, 3}, 1, FieldKind::clouds, std::nullopt},
        {"ecmwf clouds scaled", "ecmwf-ifs", {0, 3}, 0, FieldKind::clouds, 0.5f * 100.0f},
        {"ecmwf rain at index 0", "ecmwf-ifs", {0, 3}, 0, FieldKind::rain, 0.0f},
        {"ecmwf rain per hour",
         "ecmwf-ifs",
         {0, 3, 6, 9},
         2,
         FieldKind::rain,
         (0.00390625f * 1000.0f - 0.0009765625f * 1000.0f) / 3.0f},
        {"ecmwf rain decreasing", "ecmwf-ifs", {0, 3, 6, 9}, 3, FieldKind::rain, 0.0f},
        {"ecmwf rain missing before", "ecmwf-ifs", {0, 3}, 1, FieldKind::rain, std::nullopt},
        {"aigfs rain after a Zero", "aigfs", {0, 3}, 1, FieldKind::rain, 6.0f / 3.0f},
        {"gdps rain at lead 0", "gdps", {0, 3}, 0, FieldKind::rain, std::nullopt},
        {"aifs snow share",
         "ecmwf-aifs",
         {0, 3, 6},
         2,
         FieldKind::snow,
         (0.00146484375f * 1000.0f - 0.0009765625f * 1000.0f) / (0.0029296875f * 1000.0f - 0.001953125f * 1000.0f)},
        {"aifs snow at index 0", "ecmwf-aifs", {0, 3, 6}, 0, FieldKind::snow, 0.0f},
        {"aigfs clouds", "aigfs", {0, 3}, 0, FieldKind::clouds, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = field_run(c.model, c.leads);
        auto field = made(data, *run, c.index, c.kind);
        ASSERT_TRUE(field) << field.error().chain();
        ASSERT_EQ(field->has_value(), c.value.has_value());
        // Without a field there is nothing to dereference; that it is absent was checked just
        // above.
        if (!c.value) continue;
        ASSERT_EQ((*field)->size(), 12u);
        // Exact equality works because the inputs are binary fractions or round values and the
        // expected numbers are worked out in float too. Doing the arithmetic in another order or
        // precision could change the last bit.
        for (float v : **field) EXPECT_EQ(v, *c.value);
    }
}

TEST(MakeField, PressureOfTheRunSmoothed) {
    FieldData data;
    const auto run = field_run("gfs", {0, 3});
    auto field = made(data, *run, 1, FieldKind::pressure);
    ASSERT_TRUE(field && *field);
    for (float v : **field) EXPECT_FLOAT_EQ(v, 1013.25f);
    // The last argument leaves the pressure out of the run. Since pressure has no messages to fall
    // back on, the result is no field and not an error.
    const auto bare = field_run("gfs", {0, 3}, test_support::kFieldGrid, false);
    auto none = made(data, *bare, 0, FieldKind::pressure);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST(MakeField, MessagesThatDoNotFitTheRun) {
    FieldData data;
    // Changes the number of columns and their spacing but not cycle or lead, so the grid is the
    // only thing that does not fit.
    auto other_grid = FieldData::base_recipe();
    other_grid.ni = 8;
    other_grid.di = 0.5;
    data.write("gfs", 0, "tmp2", 300, other_grid);
    auto other_cycle = FieldData::base_recipe();
    other_cycle.reference = {2026, 9, 10, 0, 0, 0};
    data.write("gfs", 3, "tmp2", 300, other_cycle);
    auto other_clouds = FieldData::base_recipe();
    data.write("gfs", 6, "tcdc", 50, other_clouds);
    // The catalogue's row says lead 9 but the file is the lead-6 message.
    std::filesystem::copy_file(data.dir() / "gfs/TCDC_atm-6.grib2", data.dir() / "gfs/TCDC_atm-9.grib2");
    // The message is written and catalogued first and then cut to 10 bytes. The lookup therefore
    // still finds it, and the failure comes from reading the file.
    data.write("gfs", 9, "prate", 0);
    std::filesystem::resize_file(data.dir() / "gfs/PRATE_sfc-9.grib2", 10);
    const auto run = field_run("gfs", {0, 3, 6, 9});
    struct Case {
        const char* name;
        std::size_t index;
        FieldKind kind;
        std::string error;
    };
    const std::vector<Case> cases{
        {"another grid", 0, FieldKind::temp, "the temp of lead 0 h is not on the run's grid"},
        {"another cycle", 1, FieldKind::temp, "the temp message of lead 3 h is of 2026-09-10T00Z + 3 h"},
        {"a broken file", 3, FieldKind::rain, "the rain of lead 9 h: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto field = made(data, *run, c.index, c.kind);
        ASSERT_FALSE(field);
        // Only the beginning is compared, because for the broken file the text goes on with the
        // reader's own message.
        EXPECT_EQ(field.error().chain().substr(0, c.error.size()), c.error);
    }
    // Lead 6 of a message catalogued as lead 9.
    auto wrong = make_field(
        data.dir(), *run, model("gfs"), 3, FieldKind::clouds,
        FieldMessages{SingleSource{*fetch::variable_by_key("tcdc")}, {FoundMessage{"gfs/TCDC_atm-9.grib2", 9}}});
    // The copied file has no catalogue row under lead 9, so its message was passed in by hand. Its
    // cycle is the run's own; only the 6 h stored inside the file gives the mismatch away.
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().chain(), "the clouds message of lead 9 h is of 2026-09-10T06Z + 6 h");
}

}  // namespace
}  // namespace mrv::fields
