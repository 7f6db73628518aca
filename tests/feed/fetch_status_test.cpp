/*
 * Checks how the fetch status turns into the JSON a client reads, down to key order and null
 * values, by comparing whole texts. Entries are made and changed through update_model_status, then
 * read back as one model's status, as a list of running passes or as a list of errors.
 * fetch_answer joins the last two with the state of the land data. The remaining tests cover the
 * counting of leads and the rounding of sizes, which need no status at all.
 */
#include "feed/fetch_status.hpp"

#include <gtest/gtest.h>

#include "fetch/model.hpp"

namespace mrv::api {
namespace {

using fetch::LeadVariables;

// The result is dereferenced unchecked, so the text must be a valid cycle.
fetch::Cycle cycle(const char* text) { return *fetch::parse_cycle(text); }

TEST(ModelStatusJson, FreshEntryHasEveryKey) {
    feed::FetchStatus status;
    // The callback does nothing: the call alone makes the missing entry.
    feed::update_model_status(status, "gfs", [](feed::ModelStatus&) {});
    EXPECT_EQ(feed::model_status_json(status.entries.at("gfs")).dump(),
              R"({"enabled":false,"cycle":null,"leads":0,"expected":0,"complete":false,"displayLeads":0,)"
              R"("lastCheck":null,"lastLoaded":null,"lastError":null,"publishing":false,"pass":null})");
}

TEST(PassJson, EveryKeyInOrder) {
    const feed::PassProgress pass{"gfs",
                                  cycle("2026091018"),
                                  "wind",
                                  3,
                                  10,
                                  12345,
                                  Instant(std::chrono::seconds(1789000000)) + std::chrono::milliseconds(250),
                                  6,
                                  std::nullopt};
    EXPECT_EQ(feed::pass_json(pass).dump(),
              R"({"model":"gfs","cycle":"2026-09-10T18:00:00Z","what":"wind","done":3,"total":10,"bytes":12345,)"
              R"("since":"2026-09-10T00:26:40.250Z","hours":6,"toHours":null})");
}

// The passes come in key order although gfs was set first, and the pass from the callback joins
// them without an entry of its own. An entry with an error and no pass appears in the error list
// alone.
TEST(FetchStatuses, KeyOrderPassesErrorsAndOnDemand) {
    feed::FetchStatus status;
    const auto since = Instant(std::chrono::seconds(0));
    auto set_pass = [&](std::string_view key) {
        feed::update_model_status(status, key, [&](feed::ModelStatus& s) {
            s.pass = feed::PassProgress{key, std::nullopt, "wind", 0, 0, 0, since, {}, {}};
        });
    };
    EXPECT_TRUE(feed::fetch_statuses_with_on_demand(status).empty());
    EXPECT_EQ(feed::fetch_statuses(status).dump(), "[]");
    set_pass("gfs");
    set_pass("ecmwf-ifs");
    feed::update_model_status(status, "land", [](feed::ModelStatus& s) { s.last_error = "download failed: refused"; });
    feed::update_model_status(status, "aigfs", [](feed::ModelStatus& s) { s.last_error = "x"; });
    const auto passes = feed::fetch_statuses_with_on_demand(status, [&] {
        return std::optional<feed::PassProgress>(
            feed::PassProgress{"icon-eu", std::nullopt, "display", 0, 0, 0, since, {}, {}});
    });
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[0].model, "ecmwf-ifs");
    EXPECT_EQ(passes[1].model, "gfs");
    EXPECT_EQ(passes[2].model, "icon-eu");
    EXPECT_EQ(feed::fetch_statuses(status).dump(),
              R"([{"model":"aigfs","error":"x"},{"model":"land","error":"download failed: refused"}])");
    // The land entry sorts after every model id.
    std::vector<std::string_view> keys;
    for (const auto& [k, v] : status.entries) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string_view>{"aigfs", "ecmwf-ifs", "gfs", "land"}));
}

TEST(FetchAnswer, FreshServer) {
    feed::FetchStatus status;
    EXPECT_EQ(feed::fetch_answer(feed::fetch_statuses_with_on_demand(status), feed::fetch_statuses(status),
                                 "natural-earth", false)
                  .dump(),
              R"({"passes":[],"errors":[],"land":"natural-earth","landPending":false})");
    EXPECT_EQ(feed::fetch_answer({}, feed::fetch_statuses(status), std::nullopt, true).dump(),
              R"({"passes":[],"errors":[],"land":null,"landPending":true})");
}

// Bytes become millions, rounded to the nearest: 12345678 gives 12 and 500000 gives 1. The input
// is floating point, and converting a negative or too large value straight to an unsigned integer
// is undefined in C++, so -5e6 must end at 0 and 1e40 at the maximum.
TEST(LandMegabytes, RoundsAndSaturates) {
    EXPECT_EQ(feed::land_megabytes(12345678), 12u);
    EXPECT_EQ(feed::land_megabytes(30000000), 30u);
    EXPECT_EQ(feed::land_megabytes(500000), 1u);
    EXPECT_EQ(feed::land_megabytes(-5e6), 0u);
    EXPECT_EQ(feed::land_megabytes(1e40), std::numeric_limits<std::uint64_t>::max());
}

// A lead counts when it has both wind components. Lead 3 has UGRD alone, so three leads remain and
// maxLead is 2. With no such lead there is no JSON for the cycle at all, as the second list shows.
TEST(AvailableCycleJson, CountsLeads) {
    const fetch::Model& gfs = fetch::gfs_model();
    const std::vector<LeadVariables> leads{
        {0, {"PRMSL", "UGRD", "VGRD"}}, {1, {"PRMSL", "UGRD", "VGRD"}}, {2, {"PRMSL", "UGRD", "VGRD"}}, {3, {"UGRD"}}};
    auto j = feed::available_cycle_json(gfs, cycle("2026091006"), leads);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->dump(), R"({"cycle":"2026-09-10T06:00:00Z","leads":3,"maxLead":2,"received":3,"displayReceived":0})");
    const std::vector<LeadVariables> no_wind{{0, {"PRMSL", "UGRD"}}};
    EXPECT_FALSE(feed::available_cycle_json(gfs, cycle("2026091006"), no_wind));
}

// Lead 0 counts with temperature alone because no rain is due there. Lead 1 lacks its rain and
// does not count, and lead 2 has both, which makes two.
TEST(DisplayLeadsCount, FirstLeadsAndMissingVariables) {
    const fetch::Model& aigfs = *fetch::model_by_id("aigfs");
    // aigfs shows temperature and rain; rain starts at lead 1.
    const std::vector<LeadVariables> leads{{0, {"TMP"}}, {1, {"TMP"}}, {2, {"APCP", "TMP"}}};
    EXPECT_EQ(feed::display_leads_count(aigfs, leads), 2u);
}

}  // namespace
}  // namespace mrv::api
