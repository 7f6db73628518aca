/*
 * Checks that a GRIB message is refused before decoding when its sections and packed data
 * disagree, and that undamaged messages pass in each packing. A message is written, split into
 * sections, damaged, joined again and passed to read_sections and then check_data. Bytes within a
 * section are counted from 0 at its length field. The last test has g2c encode second-order
 * differences and compares what both decoders return with the input.
 */
#include "grib/data_check.hpp"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "message_parts.hpp"

namespace mrv::grib {
namespace {

using fixture::ByteList;
using fixture::MessageParts;
using grib_writer::Packing;

// With with_missing set, the sixth of the 2112 points is missing, so the message carries a bitmap
// and 2111 values. The bitmap cases in Refusals count on that position.
ByteList checked_message(Packing packing, bool with_missing) {
    grib_writer::MessageRecipe s = fixture::global_recipe(packing);
    if (with_missing) s.values[5] = std::nan("");
    auto m = grib_writer::write_message(s);
    if (!m) throw std::runtime_error(m.error().chain());
    return *m;
}

// An empty string means that the message passed. The prefix marks a refusal by read_sections, so a
// case that expects an error without it also shows that the damage got as far as check_data.
std::string check(const ByteList& m) {
    auto s = read_sections(m);
    if (!s) return "sections: " + s.error().chain();
    auto r = check_data(m, *s);
    return r ? "" : r.error().chain();
}

TEST(CheckData, WrittenMessagesPass) {
    for (Packing p : grib_writer::kPackings) {
        for (bool missing : {false, true}) EXPECT_EQ(check(checked_message(p, missing)), "") << int(p) << missing;
    }
}

TEST(CheckData, Refusals) {
    struct Case {
        const char* what;
        Packing packing;
        bool missing;
        std::function<void(MessageParts&)> change;
        const char* error;
    };
    // Bytes 5 to 8 of section 5 hold the number of packed values. The inner lambda copies n
    // because it outlives this call.
    auto values_count = [](std::uint32_t n) { return [n](MessageParts& p) { fixture::put32(p.section(5), 5, n); }; };
    // Sizes passed to shorten include the section's header: 105 bytes of section 7 less 5 leave
    // 800 bits, where 2112 values of 16 bits need 33792. For the bitmap, 16 less 6 leave 80 bits;
    // in its first byte 0x04 is the sixth point. The complex data has 492 bytes ahead of its
    // packed values, so one cut falls before them and one 10 bytes into them. A last group of 7
    // values instead of 31 takes 24 from 2112.
    const std::vector<Case> cases{
        {"values beyond the grid", Packing::complex, false, values_count(50331648),
         "50331648 values for a 64 x 33 grid"},
        {"points beyond the grid", Packing::simple, false,
         [](MessageParts& p) { fixture::put32(p.section(3), 6, 4096); }, "4096 data points for a 64 x 33 grid"},
        {"more values than points", Packing::simple, true, values_count(2113), "2113 values for a 64 x 33 grid"},
        {"ccsds block of 0", Packing::ccsds, false, [](MessageParts& p) { p.section(5)[22] = 0; },
         "CCSDS packing of 16 bits in blocks of 0 every 128 blocks cannot be decoded"},
        {"ccsds interval of 0", Packing::ccsds, false,
         [](MessageParts& p) { p.section(5)[23] = 0, p.section(5)[24] = 0; },
         "CCSDS packing of 16 bits in blocks of 32 every 0 blocks cannot be decoded"},
        {"bitmap cut", Packing::simple, true, [](MessageParts& p) { p.shorten(6, 16); },
         "the bitmap section holds 80 bits for 2112 points"},
        {"bitmap one more", Packing::simple, true, [](MessageParts& p) { p.section(6)[6] |= 0x04; },
         "the bitmap marks 2112 points present for 2111 values"},
        {"simple data cut", Packing::simple, false, [](MessageParts& p) { p.shorten(7, 105); },
         "the data section holds 800 bits, 33792 needed"},
        {"complex data cut", Packing::complex, false, [](MessageParts& p) { p.shorten(7, 105); },
         "the data section holds 800 bits, 3936 needed"},
        {"complex values cut", Packing::complex, false, [](MessageParts& p) { p.shorten(7, 5 + 492 + 10); },
         "the data section holds 4016 bits, 35585 needed"},
        {"spatial differencing of order 3", Packing::complex, false, [](MessageParts& p) { p.section(5)[47] = 3; },
         "spatial differencing of order 3 with 0-octet descriptors"},
        {"simple of 33 bits", Packing::simple, false, [](MessageParts& p) { p.section(5)[19] = 33; },
         "simple packing of 33 bits a value"},
        {"complex group lengths", Packing::complex, false,
         [](MessageParts& p) { fixture::put32(p.section(5), 42, 7); },  // true length of the last group
         "the groups of the data section hold 2088 values, the message declares 2112"},
        {"png size", Packing::png, false, [](MessageParts& p) { fixture::put32(p.section(7), 5 + 20, 32); },
         "the data section holds a 64 x 32 image for 2112 values"},
        {"png cut", Packing::png, false, [](MessageParts& p) { p.shorten(7, p.section(7).size() - 13); },
         "the PNG stream of the data section is cut short"},
        {"png chunk too long", Packing::png, false,
         [](MessageParts& p) { fixture::put32(p.section(7), 5 + 33, 0x7fffffff); },
         "the PNG stream of the data section is cut short"},
        {"png without header", Packing::png, false, [](MessageParts& p) { p.section(7)[5 + 12] = 'R'; },
         "the data section holds no PNG stream"},
        {"jpeg without code stream", Packing::jpeg, false, [](MessageParts& p) { p.section(7)[5] = 0; },
         "the data section holds no JPEG 2000 code stream"},
        {"jpeg signed", Packing::jpeg, false, [](MessageParts& p) { p.section(7)[5 + 42] |= 0x80; },
         "the data section holds a JPEG 2000 image that is not one unsigned component"},
        {"jpeg size", Packing::jpeg, false, [](MessageParts& p) { fixture::put32(p.section(7), 5 + 12, 34); },
         "the data section holds a 64 x 34 image for 2112 values"},
    };
    for (const Case& c : cases) {
        auto parts = MessageParts::split(checked_message(c.packing, c.missing));
        c.change(parts);
        EXPECT_EQ(check(parts.join()), c.error) << c.what;
    }
}

}  // namespace
}  // namespace mrv::grib

// ecCodes 2.28 writes complex packing without spatial differencing; GFS writes second-order
// differences. g2c's encoder writes those, for this one check of their layout.
extern "C" {
#include <grib2.h>
}
#include "grib/decode.hpp"

namespace mrv::grib {
namespace {

// The g2c calls must keep this order, as each adds to the message that g2_create began. The grid
// is fixed at 64 x 33, so values must hold 2112 numbers.
ByteList second_order_message(const std::vector<double>& values) {
    // g2c is not told the size of the buffer, so it must be large enough from the start: 2112
    // values give 2112 * 8 + 4096 = 20992 bytes.
    std::vector<unsigned char> buffer(values.size() * 8 + 4096);
    g2int sec0[2] = {0, 2};
    g2int sec1[13] = {7, 0, 2, 1, 1, 2026, 9, 10, 6, 0, 0, 0, 1};
    if (g2_create(buffer.data(), sec0, sec1) < 0) throw std::runtime_error("g2_create");
    g2int grid[5] = {0, 64 * 33, 0, 0, 0};
    // Latitudes and longitudes in micro-degrees; g2c writes the south one as sign and magnitude.
    g2int grid_template[19] = {6, 0,        0, 0,  0,         0,         0,       64,      33, 0,
                               0, 90000000, 0, 48, -90000000, 354375000, 5625000, 5625000, 0};
    if (g2_addgrid(buffer.data(), grid, grid_template, nullptr, 0) < 0) throw std::runtime_error("g2_addgrid");
    g2int product[15] = {2, 2, 2, 0, 96, 0, 0, 1, 0, 103, 0, 10, 255, 0, 0};
    // Entry 2 is the decimal scale factor: 2 stores steps of 0.01, so rounding costs about 0.005,
    // within the 0.01 that the test allows. Entry 16 asks for second-order differences, and the
    // encoder fills in entry 17, their octet count.
    g2int representation[18] = {0, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0};
    std::vector<float> field(values.begin(), values.end());
    if (g2_addfield(buffer.data(), 0, product, nullptr, 0, 3, representation, field.data(), g2int(field.size()), 255,
                    nullptr) < 0) {
        throw std::runtime_error("g2_addfield");
    }
    const g2int length = g2_gribend(buffer.data());
    if (length < 0) throw std::runtime_error("g2_gribend");
    return ByteList(buffer.begin(), buffer.begin() + length);
}

TEST(CheckData, SecondOrderSpatialDifferencing) {
    const std::vector<double> values = grib_writer::wavy_values(64, 33, 25);
    ByteList m = second_order_message(values);
    auto parts = MessageParts::split(m);
    // Without these three assertions the rest could pass on a layout that has no differences in
    // it.
    ASSERT_EQ(parts.section(5)[9 + 1], 3);  // template 5.3
    ASSERT_EQ(parts.section(5)[47], 2);  // order 2
    ASSERT_GT(parts.section(5)[48], 0);  // octets of the first values
    EXPECT_EQ(check(m), "");
    for (bool fallback : {false, true}) {
        auto f = decode_with(m, fallback);
        ASSERT_TRUE(f) << f.error().chain();
        for (std::size_t i = 0; i < values.size(); ++i) ASSERT_NEAR(f->values[i], values[i], 0.01) << i;
    }
    // One octet less of data: refused before either decoder reads it.
    parts.shorten(7, parts.section(7).size() - 1);
    // The bit counts in the error depend on how g2c forms its groups, so only its start is
    // compared.
    EXPECT_TRUE(check(parts.join()).starts_with("the data section holds ")) << check(parts.join());
}

}  // namespace
}  // namespace mrv::grib
