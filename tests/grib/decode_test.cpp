#include "grib/decode.hpp"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "grib/reused_buffers.hpp"
#include "message_parts.hpp"
#include "support/temp_dir.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Allocations that the libraries keep: the handle that the reader leaves behind on purpose
// after a failed ecCodes assertion, and what ecCodes 2.28 loses on a template it has no
// definition for.
#define MRV_LIBRARY_LEAKS() __lsan::ScopedDisabler leak_check_off
#else
#define MRV_LIBRARY_LEAKS() (void)0
#endif

namespace mrv::grib {
namespace {

using fixture::ByteList;
using fixture::global_recipe;
using fixture::write;
using grib_writer::MessageRecipe;
using grib_writer::Packing;

// 16 bits over a range of 50 m/s: steps of 50 / 65535, half a step of error at most.
constexpr double kPrecision = 50.0 / 65535 + 1e-6;

void expect_values(const std::vector<float>& got, const std::vector<double>& want, double tolerance) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << i;
        } else {
            ASSERT_NEAR(got[i], want[i], tolerance) << i;
        }
    }
}

class EachPacking : public ::testing::TestWithParam<Packing> {};

TEST_P(EachPacking, DecodesToTheWrittenValuesWithEcCodesFirst) {
    MessageRecipe recipe = global_recipe(GetParam());
    auto f = decode_message(write(recipe));
    ASSERT_TRUE(f) << f.error().chain();
    EXPECT_FALSE(f->fallback);
    EXPECT_EQ(f->name, "UGRD");
    EXPECT_EQ(f->ni, 64u);
    EXPECT_EQ(f->nj, 33u);
    EXPECT_EQ(f->la1, 90);
    EXPECT_EQ(f->lo1, 0);
    expect_values(f->values, recipe.values, kPrecision);
}

TEST_P(EachPacking, MissingPointsComeOutAsNotANumber) {
    MessageRecipe recipe = global_recipe(GetParam());
    for (std::size_t i = 0; i < recipe.values.size(); i += 7) recipe.values[i] = std::nan("");
    auto f = decode_message(write(recipe));
    ASSERT_TRUE(f) << f.error().chain();
    expect_values(f->values, recipe.values, kPrecision);
}

TEST_P(EachPacking, SecondDecoderAlone) {
    MessageRecipe recipe = global_recipe(GetParam());
    for (std::size_t i = 0; i < recipe.values.size(); i += 11) recipe.values[i] = std::nan("");
    auto f = decode_with(write(recipe), true);
    if (GetParam() == Packing::ccsds) {
        // Debian's g2c has no CCSDS: such fields rest on ecCodes alone.
        ASSERT_FALSE(f);
        EXPECT_EQ(f.error().chain(), "g2c: data representation template 5.42 is not supported");
        return;
    }
    ASSERT_TRUE(f) << f.error().chain();
    EXPECT_TRUE(f->fallback);
    expect_values(f->values, recipe.values, kPrecision);
}

TEST(DecodeMessage, OddCountOfPointsWithMissingEnds) {
    // 5 x 3 points: the last one has no partner in a pair of values.
    MessageRecipe recipe = global_recipe(Packing::simple);
    recipe.ni = 5, recipe.nj = 3, recipe.di = 72, recipe.dj = 90;
    recipe.values = grib_writer::wavy_values(5, 3, 25.0);
    for (std::size_t i : {0u, 7u, 14u}) recipe.values[i] = std::nan("");
    auto f = decode_message(write(recipe));
    ASSERT_TRUE(f) << f.error().chain();
    EXPECT_FALSE(f->fallback);
    expect_values(f->values, recipe.values, kPrecision);
    recipe.values.back() = 3.5;  // without a bitmap
    recipe.values.front() = -2, recipe.values[7] = 1;
    f = decode_message(write(recipe));
    ASSERT_TRUE(f) << f.error().chain();
    expect_values(f->values, recipe.values, kPrecision);
}

INSTANTIATE_TEST_SUITE_P(Packings, EachPacking, ::testing::ValuesIn(grib_writer::kPackings),
                         [](const auto& case_info) { return std::string(grib_writer::packing_name(case_info.param)); });

TEST(DecodeMessage, SouthToNorthIsTurnedNorthUp) {
    MessageRecipe recipe = global_recipe(Packing::complex);
    recipe.scan_mode = 0x40;
    recipe.la1 = -90;
    auto f = decode_message(write(recipe));
    ASSERT_TRUE(f) << f.error().chain();
    EXPECT_EQ(f->la1, 90);
    // Row 0 of the field is the message's last row.
    for (std::size_t c = 0; c < 64; ++c) {
        EXPECT_NEAR(f->values[c], recipe.values[32 * 64 + c], kPrecision);
        EXPECT_NEAR(f->values[32 * 64 + c], recipe.values[c], kPrecision);
    }
}

TEST(DecodeMessage, WestwardsScanIsRefusedByBothDecoders) {
    MessageRecipe recipe = global_recipe(Packing::simple);
    recipe.scan_mode = 0x80;
    recipe.lo1 = 354.375;
    auto f = decode_message(write(recipe));
    ASSERT_FALSE(f);
    // Both decoders meet the same refusal: it is said once.
    EXPECT_EQ(f.error().chain(), "scan mode 0x80 is not supported (only row-major, west to east)");
    EXPECT_FALSE(f.error().cause());
}

TEST(DecodeMessage, FirstColumnNearTheDateLine) {
    MessageRecipe recipe = global_recipe(Packing::simple);
    recipe.ni = 4, recipe.nj = 3, recipe.di = 0.25, recipe.dj = 0.25, recipe.la1 = 45, recipe.lo1 = 359.75;
    recipe.values = grib_writer::wavy_values(4, 3, 1);
    auto f = decode_message(write(recipe));
    ASSERT_TRUE(f) << f.error().chain();
    EXPECT_EQ(f->lo1, -0.25);
}

TEST(DecodeMessage, Template48LeadIsTheEndOfItsPeriod) {
    MessageRecipe recipe = global_recipe(Packing::simple);
    recipe.discipline = 0, recipe.category = 1, recipe.number = 7;  // PRATE
    recipe.forecast_time = 0;
    recipe.period_end = {{2026, 9, 10, 12, 0, 0}};
    auto f = decode_message(write(recipe));
    ASSERT_TRUE(f) << f.error().chain();
    EXPECT_EQ(f->name, "PRATE");
    EXPECT_EQ(f->product_template, 8);
    EXPECT_EQ(f->lead, std::chrono::hours(6));
    EXPECT_EQ(f->valid_time, f->reference_time + std::chrono::hours(6));
}

TEST(DecodeMessage, NamesOfWrittenParameters) {
    struct Case {
        int d, c, n;
        const char* name;
    };
    for (Case c : {Case{0, 1, 195, "CSNOW"}, Case{0, 3, 1, "PRMSL"}, Case{10, 0, 3, "10.0.3"}}) {
        MessageRecipe recipe = global_recipe(Packing::simple);
        recipe.discipline = c.d, recipe.category = c.c, recipe.number = c.n;
        auto f = decode_message(write(recipe));
        ASSERT_TRUE(f) << f.error().chain();
        EXPECT_EQ(f->name, c.name);
    }
}

TEST(DecodeMessage, LeadInMonthsIsRefused) {
    MessageRecipe recipe = global_recipe(Packing::simple);
    recipe.time_unit = 3, recipe.forecast_time = 1;
    auto f = decode_message(write(recipe));
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "unsupported time unit 3 (code table 4.4)");
}

Result<std::vector<float>> refuse(Bytes, const GribSections&, ReusedBuffers*) { return fail("forced"); }
constexpr ValueDecoder kRefusing{"first", &refuse};

TEST(DecodeMessage, SecondDecoderTakesOverWhenTheFirstFails) {
    MessageRecipe recipe = global_recipe(Packing::complex);
    auto f = decode_message_using(write(recipe), kRefusing, kG2c);
    ASSERT_TRUE(f) << f.error().chain();
    EXPECT_TRUE(f->fallback);
    expect_values(f->values, recipe.values, kPrecision);
}

TEST(DecodeMessage, BothFailing) {
    auto f = decode_message_using(write(global_recipe(Packing::ccsds)), kRefusing, kG2c);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(),
              "both decoders failed; first said: forced: g2c: data representation template 5.42 is not supported");
    // A message that is no GRIB at all is refused before either decoder, in one phrase.
    ByteList junk(64, 'x');
    auto g = decode_message(junk);
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error().chain(), "not a GRIB message");
}

TEST(DecodeMessage, CorruptDataSection) {
    // Simple packing cut short: both decoders refuse it, neither reads past the data.
    auto parts = fixture::MessageParts::split(write(global_recipe(Packing::simple)));
    parts.shorten(7, 15);
    auto f = decode_message(parts.join());
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "the data section holds 80 bits, 33792 needed");
    // JPEG 2000 data zeroed: no code stream for either decoder (g2c would not report it).
    auto jpeg = fixture::MessageParts::split(write(global_recipe(Packing::jpeg)));
    std::fill(jpeg.section(7).begin() + 5, jpeg.section(7).end(), 0);
    auto g = decode_message(jpeg.join());
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error().chain(), "the data section holds no JPEG 2000 code stream");
}

TEST(DecodeMessage, GroupsBeyondTheValuesAreRefusedBeforeDecoding) {
    // Complex packing whose group lengths overrun the values: ecCodes would fail an internal
    // assertion on it, and g2c would write past its list.
    auto parts = fixture::MessageParts::split(write(global_recipe(Packing::complex)));
    auto& data = parts.section(7);
    std::fill(data.begin() + 5, data.end(), 0xff);
    auto f = decode_with(parts.join(), false);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(),
              "the groups of the data section hold more than 2112 values, the message declares 2112");
}

TEST(DecodeMessage, UnknownProductTemplate) {
    // Neither decoder knows template 4.65000; g2c, which frees its field itself on that
    // failure, must not have it freed twice.
    MRV_LIBRARY_LEAKS();
    auto parts = fixture::MessageParts::split(write(global_recipe(Packing::simple)));
    parts.section(4)[7] = 0xfd;
    parts.section(4)[8] = 0xe8;
    auto g = decode_with(parts.join(), true);
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error().chain(), "g2c: g2_getfld error 11: cannot unpack the product definition section");
    auto f = decode_message(parts.join());
    ASSERT_FALSE(f);
    EXPECT_TRUE(f.error().message().starts_with("both decoders failed; ecCodes said: ecCodes")) << f.error().chain();
}

TEST(DecodeMessage, SecondDecoderNeedsTheWholeChainOfSections) {
    // A section of length 0 after the data: g2c would walk it for ever.
    auto parts = fixture::MessageParts::split(write(global_recipe(Packing::simple)));
    parts.sections.push_back({0, 0, 0, 0, 2});
    auto f = decode_with(parts.join(), true);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "g2c: section 2 at byte 4399 has an impossible length 0");
    parts.sections.pop_back();
    parts.end = false;
    f = decode_with(parts.join(), true);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "g2c: no \"7777\" at the end of the message");
    // ecCodes reads it all the same.
    EXPECT_TRUE(decode_with(parts.join(), false)) << decode_with(parts.join(), false).error().chain();
}

TEST(DecodeMessage, FewerValuesThanPointsWithoutBitmap) {
    // Section 5 counts fewer values than the grid has points: the second decoder's list holds
    // the values only, and the grid check refuses the field.
    auto parts = fixture::MessageParts::split(write(global_recipe(Packing::simple)));
    fixture::put32(parts.section(5), 5, 2000);
    auto f = decode_with(parts.join(), true);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "2000 values for a 64 x 33 grid");
}

TEST(DecodeMessage, SecondDecoderRefusesListsThatOverrunTheirSections) {
    auto parts = fixture::MessageParts::split(write(global_recipe(Packing::simple)));
    parts.section(4)[5] = 0x60;  // 24 576 coordinate values after the product template
    auto f = decode_with(parts.join(), true);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "g2c: 24576 coordinate values do not fit a product section of 34 bytes");
    parts.section(4)[5] = 0;
    parts.section(3)[10] = 2;  // a list of numbers of points, two octets each
    f = decode_with(parts.join(), true);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(),
              "a reduced grid (rows of differing lengths) is not supported (only regular latitude-longitude)");
}

TEST(DecodeMessage, EcCodesAssertionsComeBackAsErrors) {
    // Once the reader has run, a failed ecCodes assertion unwinds back to the caller instead of
    // ending the process. ecCodes 2.28 asserts when a PNG stream comes out longer than the raw
    // values, as it does for noise.
    ASSERT_TRUE(decode_message(write(global_recipe(Packing::simple))));
    MRV_LIBRARY_LEAKS();
    MessageRecipe recipe = global_recipe(Packing::png);
    std::uint32_t state = 1;
    for (double& v : recipe.values) {
        state = state * 1664525u + 1013904223u;
        v = double(state >> 8) / double(1u << 24) * 50 - 25;
    }
    auto m = grib_writer::write_message(recipe);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().chain(), "ecCodes failed an internal check while writing");
    // ecCodes stays usable.
    EXPECT_TRUE(decode_message(write(global_recipe(Packing::png))));
}

TEST(DecodeMessage, HugeGridIsRefusedBeforeDecoding) {
    ByteList m = write(global_recipe(Packing::simple));
    fixture::put32(m, 37 + 30, 100000);  // ni
    fixture::put32(m, 37 + 34, 100000);  // nj
    auto f = decode_with(m, false);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "a 100000 x 100000 grid is too large (at most 67108864 points)");
    fixture::put32(m, 37 + 30, 64);
    fixture::put32(m, 37 + 34, 33);
    fixture::put32(m, 37 + 6, 0xffffffffu);  // number of data points
    f = decode_with(m, true);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "the message declares 4294967295 points and 2112 values, more than 67108864");
}

class DecodeFile : public ::testing::Test {
protected:
    test_support::TempDir tmp_{"mrv-grib"};
    const std::filesystem::path dir_ = tmp_.path();
};

TEST_F(DecodeFile, ReadsTheFirstMessageOfAFile) {
    MessageRecipe recipe = global_recipe(Packing::complex);
    auto path = dir_ / "u.grib2";
    ASSERT_TRUE(grib_writer::write_file(recipe, path));
    // A second message after the first is ignored.
    ByteList second = write(global_recipe(Packing::simple));
    std::ofstream(path, std::ios::app | std::ios::binary)
        .write(reinterpret_cast<const char*>(second.data()), std::streamsize(second.size()));
    auto f = decode_file(path);
    ASSERT_TRUE(f) << f.error().chain();
    EXPECT_EQ(f->data_template, 3);
    expect_values(f->values, recipe.values, kPrecision);
}

TEST_F(DecodeFile, ErrorsNameThePath) {
    auto missing = dir_ / "none.grib2";
    auto f = decode_file(missing);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "reading " + missing.string() + ": No such file or directory");
    auto junk = dir_ / "junk.grib2";
    std::ofstream(junk) << "GRIB";
    f = decode_file(junk);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "decoding " + junk.string() + ": not a GRIB message");
}

TEST_F(DecodeFile, FoldersAndLargeFilesAreReadAsTheyAre) {
    auto f = decode_file(dir_);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "reading " + dir_.string() + ": Is a directory");
    // A message followed by more than a read's worth of other bytes.
    MessageRecipe recipe = global_recipe(Packing::simple);
    auto path = dir_ / "long.grib2";
    ASSERT_TRUE(grib_writer::write_file(recipe, path));
    std::ofstream(path, std::ios::app | std::ios::binary) << std::string(200000, 'x');
    f = decode_file(path);
    ASSERT_TRUE(f) << f.error().chain();
    expect_values(f->values, recipe.values, kPrecision);
}

TEST_F(DecodeFile, OnlyTheFirstMessageIsReadWhateverTheFileSays) {
    MessageRecipe recipe = global_recipe(Packing::simple);
    // A sparse file of a tebibyte that starts with a message: that message alone is read.
    auto sparse = dir_ / "sparse.grib2";
    ASSERT_TRUE(grib_writer::write_file(recipe, sparse));
    std::filesystem::resize_file(sparse, std::uint64_t(1) << 40);
    auto f = decode_file(sparse);
    ASSERT_TRUE(f) << f.error().chain();
    expect_values(f->values, recipe.values, kPrecision);

    // A message that claims a tebibyte is refused before anything is allocated for it.
    ByteList m = write(recipe);
    fixture::put64(m, 8, std::uint64_t(1) << 40);
    auto claims = dir_ / "claims.grib2";
    std::ofstream(claims, std::ios::binary).write(reinterpret_cast<const char*>(m.data()), std::streamsize(m.size()));
    f = decode_file(claims);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "reading " + claims.string() +
                                     ": the first message declares 1099511627776 bytes, more than the 512 MiB a "
                                     "message may hold");

    // A device that reports no size and never ends.
    f = decode_file("/dev/zero");
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().chain(), "decoding /dev/zero: not a GRIB message");
}

// Decoding with lent buffers gives each file what decoding without them does: files of different
// lengths in turn, a file cut short, and fields that stay as they were when the buffers are
// used again.
TEST_F(DecodeFile, ReusedBuffersChangeNothingDecoded) {
    MessageRecipe wide = global_recipe(Packing::complex);
    wide.ni = 128, wide.nj = 65, wide.di = wide.dj = 2.8125;
    wide.values = grib_writer::wavy_values(wide.ni, wide.nj, 25);
    const std::pair<const char*, MessageRecipe> recipes[] = {{"complex.grib2", global_recipe(Packing::complex)},
                                                             {"wide.grib2", wide},
                                                             {"simple.grib2", global_recipe(Packing::simple, 12)}};
    std::vector<std::filesystem::path> paths;
    for (const auto& [name, recipe] : recipes) {
        paths.push_back(dir_ / name);
        ASSERT_TRUE(grib_writer::write_file(recipe, paths.back()));
    }
    // The complex message less its last 100 bytes.
    ByteList cut = write(recipes[0].second);
    cut.resize(cut.size() - 100);
    paths.push_back(dir_ / "cut.grib2");
    std::ofstream(paths.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size()));

    // Equal fields to the bit (values, grid), or equal errors.
    const auto same = [](const Result<GribField>& a, const Result<GribField>& b) {
        if (!a || !b) return !a && !b && a.error().chain() == b.error().chain();
        return a->ni == b->ni && a->nj == b->nj && a->values.size() == b->values.size() &&
               std::memcmp(a->values.data(), b->values.data(), a->values.size() * sizeof(float)) == 0;
    };
    std::vector<Result<GribField>> alone;
    alone.reserve(paths.size());
    for (const auto& p : paths) alone.push_back(decode_file(p));
    ASSERT_FALSE(alone[3]);
    ASSERT_NE(alone[3].error().chain().find("truncated"), std::string::npos) << alone[3].error().chain();

    ReusedBuffers buffers;
    std::vector<Result<GribField>> kept;
    // Small, larger, smaller, cut short, then the first two again: the buffers grow or serve as
    // they are.
    for (std::size_t i : {0u, 1u, 2u, 3u, 0u, 1u}) {
        kept.push_back(decode_file(paths[i], &buffers));
        EXPECT_TRUE(same(kept.back(), alone[i])) << paths[i];
    }
    for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(same(kept[k], alone[k])) << "field " << k << " changed";
}

}  // namespace
}  // namespace mrv::grib
