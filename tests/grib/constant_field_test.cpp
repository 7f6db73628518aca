#include "grib/constant_field.hpp"

#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "grib/decode.hpp"
#include "message_parts.hpp"

namespace mrv::grib {
namespace {

using fixture::ByteList;
using fixture::MessageParts;
using grib_writer::MessageRecipe;
using grib_writer::Packing;

ByteList written(Packing packing, bool with_missing) {
    MessageRecipe s = fixture::global_recipe(packing);
    if (with_missing) {
        for (std::size_t i = 0; i < s.values.size(); i += 5) s.values[i] = std::nan("");
    }
    auto m = grib_writer::write_message(s);
    if (!m) throw std::runtime_error(m.error().chain());
    return *m;
}

// Section 5 at 0 bits a value with reference 25, binary scale 3 and decimal scale 1, and a
// data section of 5 octets: what a writer leaves for a field that is 2.5 everywhere.
ByteList at_zero_bits(Packing packing, bool with_missing) {
    auto parts = MessageParts::split(written(packing, with_missing));
    ByteList& rep = parts.section(5);
    fixture::put32(rep, 11, std::bit_cast<std::uint32_t>(25.0f));
    rep[15] = 0, rep[16] = 3;  // binary scale: multiplies nothing
    rep[17] = 0, rep[18] = 1;  // decimal scale
    rep[19] = 0;
    if (packing == Packing::complex) fixture::put32(rep, 31, 0);  // no groups
    parts.shorten(7, 5);
    return parts.join();
}

TEST(ConstantField, ZeroBitsAValueIsTheScaledReferenceForEveryPacking) {
    for (Packing packing : grib_writer::kPackings) {
        for (bool missing : {false, true}) {
            SCOPED_TRACE(std::string(grib_writer::packing_name(packing)) + (missing ? " with bitmap" : ""));
            const ByteList m = at_zero_bits(packing, missing);
            // The field is the same whichever decoder is named: neither is asked.
            for (bool fallback : {false, true}) {
                auto f = decode_with(m, fallback);
                ASSERT_TRUE(f) << f.error().chain();
                EXPECT_FALSE(f->fallback);
                ASSERT_EQ(f->values.size(), 64u * 33u);
                for (std::size_t i = 0; i < f->values.size(); ++i) {
                    if (missing && i % 5 == 0) {
                        EXPECT_TRUE(std::isnan(f->values[i])) << i;
                    } else {
                        EXPECT_EQ(f->values[i], 2.5f) << i;
                    }
                }
            }
            auto f = decode_message(m);
            ASSERT_TRUE(f) << f.error().chain();
            EXPECT_EQ(f->values[1], 2.5f);
        }
    }
}

TEST(ConstantField, SecondOrderDifferencesWithNoGroups) {
    // As GFS writes a categorical field that is 0 over the globe: complex packing with second
    // order spatial differencing, 0 bits, 0 groups, and two-octet descriptors that are not there.
    auto parts = MessageParts::split(at_zero_bits(Packing::complex, false));
    ByteList& rep = parts.section(5);
    fixture::put32(rep, 11, 0);
    rep[47] = 2, rep[48] = 2;
    auto f = decode_message(parts.join());
    ASSERT_TRUE(f) << f.error().chain();
    for (float v : f->values) ASSERT_EQ(v, 0.0f);
}

TEST(ConstantField, BitmapDefinedElsewhereIsRefused) {
    auto parts = MessageParts::split(at_zero_bits(Packing::simple, true));
    parts.section(6)[5] = 254;
    parts.shorten(6, 6);
    auto f = decode_message(parts.join());
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "a constant field with a bitmap defined elsewhere (indicator 254)");
}

}  // namespace
}  // namespace mrv::grib
