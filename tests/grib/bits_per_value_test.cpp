// Bits per value against what each packing and each decoder can take: a message that a
// decoder cannot read correctly is an error with its reason, never values.
#include <cmath>

#include <gtest/gtest.h>

#include "grib/decode.hpp"
#include "grib/decoder.hpp"
#include "message_parts.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define MRV_LEAK_CHECK 1
#endif

namespace mrv::grib {
namespace {

using fixture::ByteList;
using fixture::global_recipe;
using fixture::MessageParts;
using fixture::write;
using grib_writer::MessageRecipe;
using grib_writer::Packing;

// Half a step of the packed integers over the field's 50 m/s, and float's own rounding.
double tolerance(long bits) { return 50.0 / (std::ldexp(1.0, int(bits)) - 1) + 1e-5; }

void expect_near(const GribField& f, const std::vector<double>& want, double tolerance) {
    ASSERT_EQ(f.values.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(f.values[i], want[i], tolerance) << i;
}

TEST(BitsPerValue, PngImagesOfEveryWidthThatEcCodesWrites) {
    // ecCodes writes whole octets a value (a 16-bit image for 12 bits); g2c reads the pixels as
    // runs of the declared width, so it is right only where the two agree.
    for (long bits = 1; bits <= 32; ++bits) {
        SCOPED_TRACE(bits);
        const MessageRecipe recipe = global_recipe(Packing::png, bits);
        const ByteList m = write(recipe);
        auto first = decode_with(m, false);
        ASSERT_TRUE(first) << first.error().chain();
        expect_near(*first, recipe.values, tolerance(bits));
        auto second = decode_with(m, true);
        if (bits % 8 == 0) {
            ASSERT_TRUE(second) << second.error().chain();
            expect_near(*second, recipe.values, tolerance(bits));
        } else {
            ASSERT_FALSE(second);
            const unsigned pixel = unsigned(bits + 7) / 8 * 8;
            EXPECT_EQ(second.error().chain(), fmt::format("g2c: a PNG image of {} bits a pixel for {} bits per value "
                                                          "is not read correctly",
                                                          pixel, bits));
        }
    }
}

TEST(BitsPerValue, WiderThan32BitsIsRefusedBeforeAnyDecoder) {
    struct Case {
        Packing packing;
        const char* name;
    };
    const Case cases[] = {{Packing::simple, "simple"},
                          {Packing::complex, "complex"},
                          {Packing::jpeg, "JPEG 2000"},
                          {Packing::png, "PNG"},
                          {Packing::ccsds, "CCSDS"}};
    for (const Case& c : cases) {
        const ByteList written = write(global_recipe(c.packing, 16));
        for (unsigned bits : {33u, 64u, 92u, 93u, 200u, 255u}) {
            SCOPED_TRACE(fmt::format("{} at {} bits", c.name, bits));
            auto parts = MessageParts::split(written);
            parts.section(5)[19] = std::uint8_t(bits);
            const ByteList m = parts.join();
            const std::string refusal = fmt::format("{} packing of {} bits a value", c.name, bits);
            for (bool fallback : {false, true}) {
                auto f = decode_with(m, fallback);
                ASSERT_FALSE(f);
                EXPECT_EQ(f.error().chain(), refusal);
            }
            auto f = decode_message(m);
            ASSERT_FALSE(f);
            EXPECT_EQ(f.error().chain(), refusal);
        }
    }
}

ByteList png_declaring(long written_bits, std::uint8_t declared_bits) {
    auto parts = MessageParts::split(write(global_recipe(Packing::png, written_bits)));
    parts.section(5)[19] = declared_bits;
    return parts.join();
}

ByteList png_with_trailing_octets() {
    auto parts = MessageParts::split(write(global_recipe(Packing::png, 16)));
    for (int i = 0; i < 3; ++i) parts.section(7).push_back(0);
    fixture::put32(parts.section(7), 0, std::uint32_t(parts.section(7).size()));
    return parts.join();
}

ByteList png_grey_alpha() {
    auto parts = MessageParts::split(write(global_recipe(Packing::png, 16)));
    ByteList& data = parts.section(7);
    data[5 + 24] = 8, data[5 + 25] = 4;  // 8-bit grey and alpha: 16 bits a pixel, two channels
    return parts.join();
}

// PNG images that do not match what section 5 declares. Each used to reach ecCodes, which
// failed an assertion and left its handle and reader state behind, and g2c, which gave values.
struct PngRefusal {
    const char* what;
    ByteList (*message)();
    const char* error;
};
const PngRefusal kPngRefusals[] = {
    {"16-bit image declared 8 bits", [] { return png_declaring(16, 8); },
     "the data section holds a PNG image of colour type 0 and 16 bits a channel for 8 bits per value"},
    {"8-bit image declared 12 bits", [] { return png_declaring(8, 12); },
     "the data section holds a PNG image of colour type 0 and 8 bits a channel for 12 bits per value"},
    {"RGB image declared 32 bits", [] { return png_declaring(24, 32); },
     "the data section holds a PNG image of colour type 2 and 8 bits a channel for 32 bits per value"},
    {"grey and alpha", png_grey_alpha,
     "the data section holds a PNG image of colour type 4 and 8 bits a channel for 16 bits per value"},
    {"octets after the stream", png_with_trailing_octets, "the data section holds 3 octets after its PNG stream"},
};

TEST(BitsPerValue, PngImageThatDoesNotMatchSection5) {
    for (const PngRefusal& c : kPngRefusals) {
        SCOPED_TRACE(c.what);
        const ByteList m = c.message();
        for (bool fallback : {false, true}) {
            auto f = decode_with(m, fallback);
            ASSERT_FALSE(f);
            EXPECT_EQ(f.error().chain(), c.error);
        }
        auto f = decode_message(m);
        ASSERT_FALSE(f);
        EXPECT_EQ(f.error().chain(), c.error);  // said once, not once for each decoder
    }
}

TEST(BitsPerValue, RefusalsLeaveNothingBehind) {
#if defined(MRV_LEAK_CHECK)
    // Warm ecCodes up first: its context and definitions stay for the life of the process.
    ASSERT_TRUE(decode_message(write(global_recipe(Packing::png, 16))));
    ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0);
    for (const PngRefusal& c : kPngRefusals) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decode_message(c.message()));
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    }
#else
    GTEST_SKIP() << "needs the leak sanitizer (MRV_SANITIZE=1)";
#endif
}

TEST(BitsPerValue, IntegersWiderThanDeclaredGiveNoValuesBeyondSection5) {
    // Written at 16 bits, declared narrower: ecCodes reads whole octets (a 16-bit image for 9 to
    // 16 bits; libaec's 16-bit samples), so the values it gives run past the declared width.
    struct Case {
        Packing packing;
        std::uint8_t declared;
    };
    for (const Case c :
         {Case{Packing::png, 12}, Case{Packing::png, 9}, Case{Packing::ccsds, 12}, Case{Packing::ccsds, 3}}) {
        SCOPED_TRACE(fmt::format("{} declared {} bits", grib_writer::packing_name(c.packing), c.declared));
        auto parts = MessageParts::split(write(global_recipe(c.packing, 16)));
        parts.section(5)[19] = c.declared;
        const ByteList m = parts.join();
        for (bool fallback : {false, true}) {
            auto f = decode_with(m, fallback);
            ASSERT_FALSE(f) << "values given";
        }
        auto f = decode_message(m);
        ASSERT_FALSE(f);
        EXPECT_TRUE(f.error().chain().find("section 5 allows") != std::string::npos ||
                    f.error().chain().find("is not read correctly") != std::string::npos)
            << f.error().chain();
    }
}

TEST(BitsPerValue, JpegSamplesWiderThanDeclared) {
    auto parts = MessageParts::split(write(global_recipe(Packing::jpeg, 16)));
    parts.section(5)[19] = 12;
    auto f = decode_message(parts.join());
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "the data section holds a JPEG 2000 image of 16 bits for 12 bits per value");
}

}  // namespace
}  // namespace mrv::grib
