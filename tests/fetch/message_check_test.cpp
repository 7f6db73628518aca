/*
 * Checks that a downloaded message is the one asked for: the right variable, cycle, lead and
 * level, with sections that fit together. Messages are written from recipes, each changed from a
 * common wind recipe, and some are then damaged byte by byte. Every case is checked against the
 * 06Z cycle and lead 3, and either passes or gives an error with a known beginning.
 */
#include "fetch/message_check.hpp"

#include <gtest/gtest.h>

#include "grib_writer.hpp"

namespace mrv::fetch {
namespace {

using grib_writer::MessageRecipe;

// UGRD at 10 m of the 06Z cycle, lead 3 h, on a 4 x 3 grid.
MessageRecipe u_recipe() {
    MessageRecipe r;
    r.reference = {2026, 9, 10, 6, 0, 0};
    r.forecast_time = 3;
    r.values = grib_writer::wavy_values(4, 3, 10);
    return r;
}

// A failed write is recorded as a test failure and gives an empty vector, so the caller goes on
// without dereferencing an error.
std::vector<std::uint8_t> written(const MessageRecipe& r) {
    auto bytes = grib_writer::write_message(r);
    EXPECT_TRUE(bytes) << bytes.error().chain();
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

// GRIB stores its numbers with the highest byte first. The caller must make sure that four bytes
// exist from `at` on.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) |
           b[at + 3];
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}

// Where section `number` starts.
std::size_t section_at(const std::vector<std::uint8_t>& b, unsigned number) {
    // Sections follow the 16-byte indicator, and each begins with a 4-byte length and a 1-byte
    // number, so adding the length leads to the next one. Use it on an intact message. If the
    // number is absent, the walk stops at the closing 7777.
    std::size_t p = 16;
    while (p + 5 <= b.size() && b[p + 4] != number) p += be32(b, p);
    return p;
}

Variable var(std::string_view key) { return *variable_by_key(key); }

TEST(CheckMessageHeader, RefusesWhatWasNotAskedFor) {
    const Cycle cycle = *parse_cycle("2026091006");
    MessageRecipe v = u_recipe();
    v.number = 3;
    MessageRecipe other_cycle = u_recipe();
    other_cycle.reference = {2026, 9, 10, 0, 0, 0};
    MessageRecipe other_lead = u_recipe();
    other_lead.forecast_time = 4;
    MessageRecipe two_metres = u_recipe();
    two_metres.level_value = 2;
    MessageRecipe rain = u_recipe();  // an average over the first three hours: template 4.8
    rain.category = 1;
    rain.number = 7;
    rain.surface = 1;
    rain.level_value = std::nullopt;
    rain.forecast_time = 0;
    // The averaging interval starts at the cycle, 06Z, and ends at 09Z. The lead to match is its
    // end, 3 h, not the forecast time of 0.
    rain.period_end = grib_writer::DateTime{2026, 9, 10, 9, 0, 0};
    MessageRecipe plain_pressure = u_recipe();
    plain_pressure.category = 3;
    plain_pressure.number = 0;
    plain_pressure.surface = 101;
    plain_pressure.level_value = std::nullopt;
    MessageRecipe temperature = u_recipe();
    temperature.category = 0;
    temperature.number = 0;
    temperature.level_value = 2;
    MessageRecipe local_rain = rain;  // a centre's own code for precipitation
    local_rain.number = 193;

    auto garbage = written(u_recipe());
    // Leaves the 16-byte indicator and the closing 7777 intact, so the frame still looks right and
    // the sections between them are what fails. The pattern is fixed, so each run sees the same
    // bytes.
    for (std::size_t i = 16; i + 4 < garbage.size(); ++i) garbage[i] = std::uint8_t(0xA5 ^ i);
    auto points = written(u_recipe());
    // Bytes 6 to 9 of section 3 hold the number of data points. The 4 x 3 grid has 12, so 13
    // contradicts it.
    put32(points, section_at(points, 3) + 6, 13);
    auto short_data = written(u_recipe());
    const std::size_t data = section_at(short_data, 7);
    // Only the declared length shrinks while the bytes stay, so the walk over the sections ends
    // one byte before the closing 7777.
    put32(short_data, data, be32(short_data, data) - 1);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string_view key;
        std::string error;  // empty: passes; else the start of the error
    };
    // The match is not always on the exact code: plain pressure on the mean sea level surface
    // passes as PRMSL, and precipitation under number 193 passes as APCP. A different quantity is
    // still refused, such as temperature for pressure or wind for temperature.
    const Case cases[] = {
        {"the message asked for", written(u_recipe()), "ugrd10", ""},
        {"VGRD for UGRD", written(v), "ugrd10", "the message holds VGRD, expected UGRD"},
        {"UGRD for VGRD", written(u_recipe()), "vgrd10", "the message holds UGRD, expected VGRD"},
        {"another cycle", written(other_cycle), "ugrd10",
         "the message is of the cycle 2026-09-10T00Z, not 2026-09-10T06Z"},
        {"another lead", written(other_lead), "ugrd10", "the message is for lead 4 h, expected 3 h"},
        {"another level", written(two_metres), "ugrd10",
         "the message is on surface type 103 at 2, expected surface type 103 at 10 (10 m above ground)"},
        {"garbage section headers", garbage, "ugrd10", "the message's sections do not read: section "},
        {"more points declared than the grid holds", points, "ugrd10", "the grid declares 13 points for 4 x 3"},
        {"a data section one byte short", short_data, "ugrd10", "the sections end at byte "},
        {"an interval ending at the lead", written(rain), "prate", ""},
        {"pressure on the mean sea level surface", written(plain_pressure), "prmsl", ""},
        {"temperature for pressure", written(temperature), "prmsl", "the message holds TMP, expected PRMSL"},
        {"wind for a display field", written(u_recipe()), "tmp2", "the message holds UGRD, expected TMP"},
        {"a centre's own code for a display field", written(local_rain), "apcp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = check_message_header(c.bytes, var(c.key), cycle, 3);
        if (c.error.empty()) {
            EXPECT_TRUE(r) << r.error().chain();
        } else {
            ASSERT_FALSE(r);
            // Compares just the beginning, since some errors go on with details such as byte
            // positions that depend on the written message.
            EXPECT_TRUE(r.error().chain().starts_with(c.error)) << r.error().chain();
        }
    }
}

}  // namespace
}  // namespace mrv::fetch
