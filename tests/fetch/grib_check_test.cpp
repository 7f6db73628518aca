/*
 * Checks the test of a GRIB message's frame and the bzip2 unpacking, both on bytes produced by the
 * fixture mirror. One well-formed message is the starting point: copies damaged in one place must
 * each give their own error, and a packed copy must come back unchanged. Further cases cover
 * joined streams, truncated input and the limit on the size of the output.
 */
#include "fetch/grib_check.hpp"

#include <gtest/gtest.h>

#include "fetch/bzip2_body.hpp"
#include "mirror_tree.hpp"

namespace mrv::fetch {
namespace {

std::vector<std::uint8_t> real_message() {
    return *fixture_mirror::field_message(gfs_model().variables[0], *parse_cycle("2026091006"), 3, {});
}

// The two short inputs also lack the GRIB mark, so their expected errors show that the length is
// checked before the content.
TEST(CheckGribMessage, ChecksInOrder) {
    const auto good = real_message();
    auto edition1 = good;
    // Byte 7, counted from 0, holds the edition number in the GRIB indicator section.
    edition1[7] = 1;
    auto no_grib = good;
    no_grib[0] = 'X';
    auto bad_end = good;
    bad_end.back() = '6';
    auto longer = good;
    // With another '7' the message still ends in 7777, so the declared length is what gives it
    // away.
    longer.push_back('7');
    // One byte less than the 16 bytes of an edition 2 indicator section.
    std::vector<std::uint8_t> fifteen(15, 0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    const Case cases[] = {
        {"a real message", good, ""},
        {"10 bytes", std::vector<std::uint8_t>(10, 'G'), "message too short (10 bytes)"},
        {"15 bytes", fifteen, "message too short (15 bytes)"},
        {"no GRIB", no_grib, "message does not start with GRIB"},
        {"edition 1", edition1, "GRIB edition 1, expected 2"},
        {"a byte more than declared", longer,
         "indicator declares " + std::to_string(good.size()) + " bytes, got " + std::to_string(good.size() + 1)},
        {"no 7777", bad_end, "message does not end with 7777"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = check_grib_message(c.bytes);
        if (c.error.empty()) {
            ASSERT_TRUE(r);
            // On success the result is the length of the message in bytes.
            EXPECT_EQ(*r, c.bytes.size());
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().chain(), c.error);
        }
    }
}

TEST(Bunzip2, RoundTripAndBounds) {
    const auto good = real_message();
    const auto packed = *fixture_mirror::bzip2_compress(good);
    auto plain = bunzip2(packed);
    ASSERT_TRUE(plain) << plain.error().chain();
    EXPECT_EQ(*plain, good);
    // Two streams one after the other read as one file.
    auto twice = packed;
    twice.insert(twice.end(), packed.begin(), packed.end());
    auto both = bunzip2(twice);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->size(), 2 * good.size());

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint64_t cap;
        std::string error;
    };
    // 1 << 20 is 1048576 bytes, well inside the cap of 2 << 20 used below and far beyond the cap
    // of 1000 in the last case.
    const std::vector<std::uint8_t> zeros(1 << 20, 0);
    const auto bomb = *fixture_mirror::bzip2_compress(zeros);
    // A few hundred bytes that grow to a megabyte: the output grows step by step to its end.
    auto grown = bunzip2(bomb, 2 << 20);
    ASSERT_TRUE(grown) << grown.error().chain();
    EXPECT_EQ(*grown, zeros);
    // Output beyond the cap is an error, not a result cut to 1000 bytes. Empty input gives the
    // same error as a stream cut in half.
    const Case cases[] = {
        {"not bzip2", good, 1 << 20, "bad magic number (not a bzip2 stream)"},
        {"cut short",
         std::vector<std::uint8_t>(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2)),
         1 << 20, "the stream ends too early"},
        {"empty", {}, 1 << 20, "the stream ends too early"},
        {"beyond the output cap", bomb, 1000, "decompressed data exceeds 1000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = bunzip2(c.bytes, c.cap);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().chain(), c.error);
    }
}

}  // namespace
}  // namespace mrv::fetch
