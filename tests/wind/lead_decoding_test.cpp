/*
 * Checks how a run's messages are split among threads and decoded, and which error comes back when
 * several things go wrong. The fixture writes message files for the leads asked for and looks up
 * their paths; a test may then damage or remove some files before decoding. Decoding goes through
 * decode_messages, which returns the fields in lead order, or decode_leads, which hands each lead
 * to a callback that may refuse it.
 */
#include "wind/lead_decoding.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "catalogue_fixture.hpp"
#include "wind/lead_fields.hpp"
#include "wind/run_messages.hpp"

namespace mrv::wind {
namespace {

using fixture::cycle_at;

// A processor count of 0 stands for unknown: four threads are then expected, or fewer when there
// are fewer messages.
struct ThreadCase {
    std::size_t messages;
    unsigned processors;
    std::size_t threads, chunk;
};

class DecoderThreads : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(DecoderThreads, NeverMoreThanMessagesOrProcessors) {
    const auto& c = GetParam();
    const std::size_t threads = decoder_threads(c.messages, c.processors);
    EXPECT_EQ(threads, c.threads);
    // The chunk is messages over threads, rounded up: 209 messages on 8 threads make seven chunks
    // of 27 and one of 20. No messages still give one thread and a chunk of 1, so the division is
    // never by zero.
    EXPECT_EQ(chunk_size(c.messages, threads), c.chunk);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecoderThreads,
                         ::testing::Values(ThreadCase{10, 4, 4, 3},  // chunks of 3, 3, 3 and 1
                                           ThreadCase{1, 16, 1, 1}, ThreadCase{0, 16, 1, 1},
                                           ThreadCase{10, 0, 4, 3},  // the processor count unknown
                                           ThreadCase{3, 0, 3, 1}, ThreadCase{209, 8, 8, 27},
                                           ThreadCase{209, 2, 2, 105}, ThreadCase{16, 16, 16, 1}));

TEST(ProcessorCount, IsAtLeastOne) { EXPECT_GE(processor_count(), 1u); }

class DecodeMessages : public ::testing::Test {
protected:
    // The result holds paths into the directory of data_, so files removed after this call are
    // missed only when decoding opens them.
    RunMessages messages_for(std::initializer_list<std::uint32_t> leads) {
        data_.add_leads(cycle_, leads);
        auto m = run_messages(data_.dir(), data_.view(), fixture::kGfs, cycle_);
        EXPECT_TRUE(m) << m.error().chain();
        return std::move(*m);
    }

    fixture::DataDir data_;
    UtcTime cycle_ = cycle_at(10, 6);
};

TEST_F(DecodeMessages, KeepsLeadOrderAcrossChunks) {
    const auto m = messages_for({0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30});
    auto decoded = decode_messages(m.leads);
    ASSERT_TRUE(decoded) << decoded.error().chain();
    EXPECT_EQ(decoded->threads, decoder_threads(11, processor_count()));
    ASSERT_EQ(decoded->fields.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i) {
        const LeadFields& f = decoded->fields[i];
        EXPECT_EQ(f.u.lead, std::chrono::hours(3 * i));
        EXPECT_EQ(f.u.name, "UGRD");
        EXPECT_EQ(f.v.name, "VGRD");
        ASSERT_TRUE(f.msl);
        EXPECT_EQ(f.msl->name, "PRMSL");
        EXPECT_EQ(f.u.values.size(), 12u * 7u);
    }
}

TEST_F(DecodeMessages, NoMessagesStartNoThread) {
    auto decoded = decode_messages({});
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->fields.empty());
}

TEST_F(DecodeMessages, FirstFailureInLeadOrderNamesLeadFileAndCause) {
    auto m = messages_for({0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30});
    // Lead 27 is damaged, and earlier lead 6's pressure file is gone.
    std::ofstream(*m.leads[9].msl_path, std::ios::trunc) << "GRIB but not really";
    std::filesystem::remove(*m.leads[2].msl_path);
    auto decoded = decode_messages(m.leads);
    ASSERT_FALSE(decoded);
    const std::string chain = decoded.error().chain();
    // The outermost message names the lead and field alone; the path and the system's reason are
    // further down the chain.
    EXPECT_EQ(decoded.error().message(), "lead 6 PRMSL");
    EXPECT_NE(chain.find("reading " + m.leads[2].msl_path->string() + ": No such file or directory"), chain.npos)
        << chain;
}

TEST_F(DecodeMessages, WindFilesComeBeforePressure) {
    auto m = messages_for({0});
    std::filesystem::remove(m.leads[0].v_path);
    std::filesystem::remove(*m.leads[0].msl_path);
    auto decoded = decode_messages(m.leads);
    ASSERT_FALSE(decoded);
    // Both files are gone, yet the wind's is the one reported.
    EXPECT_EQ(decoded.error().message(), "lead 0 VGRD");
}

TEST_F(DecodeMessages, DecodingFailureOutranksAFailureToTakeAnEarlierLead) {
    auto m = messages_for({0, 3, 6, 9, 12, 15, 18, 21});
    // The last lead fails to decode while the callback refuses the first; the decoding error must
    // still be the result.
    std::filesystem::remove(m.leads.back().u_path);
    auto threads = decode_leads(m.leads, [](std::size_t i, LeadFields) -> Result<void> {
        if (i == 0) return fail("lead refused");
        return {};
    });
    ASSERT_FALSE(threads);
    EXPECT_EQ(threads.error().message(), "lead 21 UGRD");

    std::vector<std::size_t> taken(m.leads.size(), 0);
    threads = decode_leads(m.leads, [&](std::size_t i, LeadFields) -> Result<void> {
        // Counted rather than flagged, so that a lead handed over twice would show as 2.
        ++taken[i];
        return {};
    });
    ASSERT_FALSE(threads);
    // The leads before the damaged one were each handed over once.
    EXPECT_EQ(taken, (std::vector<std::size_t>{1, 1, 1, 1, 1, 1, 1, 0}));
}

TEST_F(DecodeMessages, FirstRefusedLeadIsTheResult) {
    auto m = messages_for({0, 3, 6, 9, 12, 15, 18, 21});
    auto threads = decode_leads(m.leads, [](std::size_t i, LeadFields) -> Result<void> {
        // The callback gets the place in the list, not the forecast hour: 3 here is lead 9. Two
        // refusals show that the lower place wins.
        if (i == 3 || i == 6) return fail("lead {} refused", i);
        return {};
    });
    ASSERT_FALSE(threads);
    EXPECT_EQ(threads.error().message(), "lead 3 refused");
}

}  // namespace
}  // namespace mrv::wind
