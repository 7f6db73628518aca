/*
 * Exercises cached_field, which serves decoded fields from a list of at most 32 ordered by last
 * use, and the peek functions, which read that list without reordering it. A test writes messages
 * into the fixture's data directory, builds a run from a model name and its leads, and asks for a
 * field by its index among those leads. The assertions then look straight into cache.fields, where
 * the front is the next to leave and the back the latest used. Pressure needs no written message,
 * so the tests of order use it.
 */
#include "fields/field_cache.hpp"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "base/log.hpp"
#include "support/field_fixture.hpp"

namespace mrv::fields {
namespace {

using test_support::field_run;
using test_support::FieldData;

// The last lead is included, so leads_to(40) gives 41 leads and index i holds lead i. The tests of
// order rely on this when they compare indices with cached leads.
std::vector<std::uint32_t> leads_to(std::uint32_t last) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t h = 0; h <= last; ++h) out.push_back(h);
    return out;
}

class FieldCacheTest : public ::testing::Test {
protected:
    // Every context made here works on the fixture's one cache, so successive calls see each
    // other's entries. Without a wait, a missing message simply gives a null field.
    FieldContext context(OnDemandWait wait = {}) {
        return FieldContext{data.dir(), data.shared(), lock, cache, std::move(wait)};
    }
    // Keeps the order of the list, so the result reads as the order of eviction. Model and kind
    // are dropped from the key, which is enough only while all entries share them.
    std::vector<std::uint32_t> cached_leads() const {
        std::vector<std::uint32_t> out;
        for (const auto& [key, field] : cache.fields) out.push_back(key.lead);
        return out;
    }

    FieldData data;
    NamedMutex lock{"fields lock"};
    FieldCache cache{};
};

TEST_F(FieldCacheTest, AHitIsTheSameFieldWithoutDecoding) {
    data.write("gfs", 0, "tcdc", 50);
    const auto run = field_run("gfs", {0, 3});
    auto first = cached_field(context(), *run, 0, FieldKind::clouds);
    // There are two things to check: the result may hold an error, and a good result may still
    // hold a null field. The error text is read only when there is an error.
    ASSERT_TRUE(first && *first) << (first ? "" : first.error().chain());
    // With the message gone there is nothing left to decode, so the second call can only succeed
    // from the cache.
    std::filesystem::remove(data.dir() / "gfs/TCDC_atm-0.grib2");
    auto second = cached_field(context(), *run, 0, FieldKind::clouds);
    ASSERT_TRUE(second);
    // Compares addresses, not values: an equal field decoded again would fail here.
    EXPECT_EQ(second->get(), first->get());
}

TEST_F(FieldCacheTest, LeastRecentlyUsedLeaveFirst) {
    const auto run = field_run("gfs", leads_to(40));
    for (std::size_t i = 0; i < 32; ++i) ASSERT_TRUE(cached_field(context(), *run, i, FieldKind::pressure));
    EXPECT_EQ(cache.fields.size(), 32u);
    // Touch lead 0, then make a 33rd field: lead 1 goes, lead 0 stays.
    ASSERT_TRUE(cached_field(context(), *run, 0, FieldKind::pressure));
    ASSERT_TRUE(cached_field(context(), *run, 32, FieldKind::pressure));
    // The touch made the order 1 to 31, then 0. Adding 32 pushed out the front, which leaves 2 to
    // 31, 0, 32.
    auto leads = cached_leads();
    ASSERT_EQ(leads.size(), 32u);
    EXPECT_EQ(leads.front(), 2u);
    EXPECT_EQ(leads[leads.size() - 2], 0u);
    EXPECT_EQ(leads.back(), 32u);
    EXPECT_EQ(std::ranges::count(leads, 1u), 0);
    // Untouched, 33 fields in turn leave the last 32.
    cache.fields.clear();
    for (std::size_t i = 0; i <= 32; ++i) ASSERT_TRUE(cached_field(context(), *run, i, FieldKind::pressure));
    auto last = leads_to(32);
    last.erase(last.begin());
    EXPECT_EQ(cached_leads(), last);
}

TEST_F(FieldCacheTest, AnUnknownModelIsServedWithTheGfsSources) {
    data.write("gfs", 0, "tmp2", 300);
    const auto run = field_run("mystery", {0, 3});
    auto field = cached_field(context(), *run, 0, FieldKind::temp);
    ASSERT_TRUE(field && *field);
    // Kelvin become degrees Celsius in float. The comparison is exact, so the expected value is
    // made by the same float addition instead of being written as 26.85.
    EXPECT_EQ((*field)->values.front(), 300.0f + -273.15f);
    ASSERT_EQ(cache.fields.size(), 1u);
    // The key keeps the run's own model name although the message came from the gfs directory.
    EXPECT_EQ(cache.fields.front().first.model, "mystery");
}

TEST_F(FieldCacheTest, NoneIsNeverCached) {
    const auto run = field_run("gfs", {0, 3});
    auto none = cached_field(context(), *run, 1, FieldKind::rain);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, nullptr);
    // If the null were stored, the same request below would keep returning it after the message
    // had arrived.
    EXPECT_TRUE(cache.fields.empty());
    // Index 1 is lead 3. The value is 2 to the power -10, exact in binary, and times 3600 seconds
    // it gives exactly 3.515625 per hour, so no tolerance is needed.
    data.write("gfs", 3, "prate", 0.0009765625);
    auto field = cached_field(context(), *run, 1, FieldKind::rain);
    ASSERT_TRUE(field && *field);
    EXPECT_EQ((*field)->values.front(), 3.515625f);
}

TEST_F(FieldCacheTest, TheOnDemandWaitForMissingMessages) {
    // arrives and fails are independent: a wait may report failure although the message is there,
    // and the field is then still expected, along with one warning.
    struct Case {
        const char* name;
        const char* model;
        FieldKind kind;
        bool arrives;  // the wait writes the message
        bool fails;
        std::vector<std::uint32_t> asked;  // the leads the wait is given; empty: not called
        bool field;
        std::size_t warnings;
    };
    const std::vector<Case> cases{
        {"the wait brings the message", "gfs", FieldKind::clouds, true, false, {3}, true, 0},
        {"a failed wait warns and goes on", "gfs", FieldKind::clouds, false, true, {3}, false, 1},
        {"a failed wait after the message came", "gfs", FieldKind::clouds, true, true, {3}, true, 1},
        {"nothing arrives", "gfs", FieldKind::clouds, false, false, {3}, false, 0},
        {"no source: nothing asked", "aigfs", FieldKind::clouds, false, false, {}, false, 0},
        {"the run's pressure: nothing asked", "gfs", FieldKind::pressure, false, false, {}, true, 0},
        {"snow share leads in message order", "ecmwf-aifs", FieldKind::snow, false, false, {3, 0, 3, 0}, false, 0},
    };
    auto stream = std::make_shared<std::ostringstream>();
    set_log_sinks({std::make_shared<spdlog::sinks::ostream_sink_mt>(*stream)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new data directory, an empty cache and an empty log keep an earlier case from
        // supplying this one's field or warnings.
        FieldData fresh;
        cache.fields.clear();
        stream->str("");
        std::vector<std::uint32_t> asked;
        const auto run = field_run(c.model, {0, 3});
        OnDemandWait wait = [&](const fetch::Model& model, fetch::Cycle cycle,
                                std::span<const std::uint32_t> leads) -> Result<void> {
            EXPECT_EQ(model.id, c.model);
            EXPECT_EQ(cycle, run->cycle);
            asked.assign(leads.begin(), leads.end());
            // The write comes before the failure, so that a case with both set leaves a message
            // behind for the read that follows the wait.
            if (c.arrives) fresh.write(c.model, 3, "tcdc", 50);
            if (c.fails) return fail("the fields for display of {} were not fetched within 60 s", model.id);
            return {};
        };
        auto field = cached_field(FieldContext{fresh.dir(), fresh.shared(), lock, cache, wait}, *run, 1, c.kind);
        // A failed wait never reaches the caller as an error; at worst the field is null.
        ASSERT_TRUE(field) << field.error().chain();
        // Order and repeats count: the snow case expects 3, 0, 3, 0, not just the two distinct
        // leads.
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(*field != nullptr, c.field);
        const std::string log = stream->str();
        std::size_t warnings = 0;
        for (std::size_t at = log.find("not fetched within"); at != std::string::npos;
             at = log.find("not fetched within", at + 1)) {
            ++warnings;
        }
        EXPECT_EQ(warnings, c.warnings);
        if (c.warnings) {
            EXPECT_NE(log.find("model=gfs kind=clouds lead=3"), std::string::npos) << log;
        }
    }
    // Takes the test's sink out of use before the stream ends with this scope, because the spdlog
    // sink holds only a reference to it.
    set_log_sinks({});
}

TEST_F(FieldCacheTest, PeekingLeavesTheOrder) {
    const auto run = field_run("gfs", leads_to(3));
    for (std::size_t i = 0; i < 3; ++i) ASSERT_TRUE(cached_field(context(), *run, i, FieldKind::pressure));
    data.write("gfs", 1, "tcdc", 50);
    ASSERT_TRUE(cached_field(context(), *run, 1, FieldKind::clouds));
    // A copy of the list, holding pressure for leads 0, 1 and 2 and then clouds for lead 1.
    // Serving lead 0 through cached_field would have moved it to the back.
    const auto before = cache.fields;
    PeekedFields peeked;
    peek_field(cache.fields, *run, 0, FieldKind::pressure, peeked);
    const std::size_t indices[] = {1, 2};
    peek_display_fields(indices, cache.fields, *run, peeked);
    EXPECT_EQ(cache.fields, before);
    // Both calls add to the same map. Pressure for leads 1 and 2 is cached too but is not picked
    // up by the second call, which adds only the clouds of lead 1.
    ASSERT_EQ(peeked.size(), 2u);
    EXPECT_EQ(peeked.at({0, FieldKind::pressure}), before[0].second);
    EXPECT_EQ(peeked.at({1, FieldKind::clouds}), before[3].second);
}

}  // namespace
}  // namespace mrv::fields
