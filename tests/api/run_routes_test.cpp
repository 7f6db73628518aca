// GET /api/frames and POST /api/reload as the program serves them: a state built from a fixture
// data directory (GFS cycles 00Z and 06Z, a short ECMWF IFS run), its router on loopback, asked
// as curl asks, with the API's clock at 2026-09-10 13:00 UTC.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/served_router.hpp"
#include "api/weather/state_lookup.hpp"
#include "api_times.hpp"
#include "support/http_client.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono;
using test_support::Call;
using test_support::fetch;
using test_support::get;

// A fixture's data directory served over a state built at kNow.
class RunsServed : public ServedRouter {
public:
    // With none, neither the GFS cycles nor the ECMWF run is asked for, which lets a test see the
    // routes' answers while no run is loaded.
    enum class Runs { gfs_and_ecmwf, none };

    explicit RunsServed(Runs runs)
        : ServedRouter(kNow, {.runs = runs == Runs::gfs_and_ecmwf}, runs == Runs::gfs_and_ecmwf ? add_ecmwf : nullptr) {
    }

private:
    // Handed to the base class constructor as a hook, null for Runs::none. It can only report
    // through ADD_FAILURE, which records the error and goes on, so a failed write shows up here as
    // well as in the expectations that need the ECMWF run.
    static void add_ecmwf(ApiConfig& config) {
        const std::vector<const fetch::Model*> with{fetch::model_by_id("ecmwf-ifs")};
        if (auto w = fixture::write_other_runs(config.data_dir, with, kNow); !w) ADD_FAILURE() << w.error().chain();
    }
};

// The span limit is inclusive: 10 to 30 September is exactly 20 days and passes, one second more
// is refused. The plus of an offset travels as %2B, because a bare plus in a query commonly reads
// as a space. That case is also the lower bound: 11:00+02:00 is 09:00Z, equal to its "to", so only
// a "to" strictly before "from" is an error.
TEST(FramesRoute, RefusalsAndBounds) {
    struct Case {
        const char* name;
        std::string query;
        long status;
        std::string body;  // empty: not compared
    };
    const std::vector<Case> cases = {
        {"20 days and a second", "from=2026-09-10T00:00:00Z&to=2026-09-30T00:00:01Z", 400,
         R"j({"error":"from and to are more than 20 days apart"})j"},
        {"to a second before from", "from=2026-09-10T12:00:00Z&to=2026-09-10T11:59:59Z", 400,
         R"j({"error":"to is before from"})j"},
        {"exactly 20 days", "from=2026-09-10T00:00:00Z&to=2026-09-30T00:00:00Z", 200, ""},
        {"an unknown model", "model=foo", 400,
         R"j({"error":"unknown model \"foo\" (gfs, ecmwf-ifs, ecmwf-aifs, aigfs, gdps, icon-eu)"})j"},
        {"NOW", "from=NOW", 400, R"j({"error":"bad time \"NOW\": use RFC 3339 like 2026-09-10T18:30:00Z"})j"},
        {"step 2", "step=2", 400, R"j({"error":"bad step 2: 3 (the game's steps) or 1 (every step a run has)"})j"},
        {"an offset written with a plus", "from=2026-09-10T11:00:00%2B02:00&to=2026-09-10T09:00:00Z", 200, ""},
        {"a step that is no number", "step=abc", 400, ""},
    };
    RunsServed served(RunsServed::Runs::gfs_and_ecmwf);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = get(served.port(), "/api/frames?" + c.query);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        // Cases with an empty body check the status alone, either because the answer is a long
        // list of frames or because the wording is left open.
        if (!c.body.empty()) {
            EXPECT_EQ(answer.body, c.body);
        }
    }
}

// Each frame's valid time is its cycle plus its lead. The 00Z run serves 09:00 at lead 9, and the
// 06Z run takes over at 12:00, six hours after its own cycle. The frame of that switch also names
// the older run, 00Z at lead 12, as its blend.
TEST(FramesRoute, TheGamesFramesAndAnotherModelsRun) {
    RunsServed served(RunsServed::Runs::gfs_and_ecmwf);
    const auto game = get(served.port(), "/api/frames?from=2026-09-10T09:00:00Z&to=2026-09-10T18:00:00Z");
    ASSERT_EQ(game.status, 200) << game.body;
    // ordered_json keeps the keys as the server wrote them, so comparing the dump below pins their
    // order too.
    const auto body = nlohmann::ordered_json::parse(game.body);
    EXPECT_EQ(body["run"]["wind"], "game");
    EXPECT_EQ(body["run"]["step"], 3);
    EXPECT_EQ(body["frames"].dump(), R"j([{"valid":"2026-09-10T09:00:00Z","cycle":"2026-09-10T00:00:00Z","lead":9},)j"
                                     R"j({"valid":"2026-09-10T12:00:00Z","cycle":"2026-09-10T06:00:00Z","lead":6,)j"
                                     R"j("blend":{"cycle":"2026-09-10T00:00:00Z","lead":12,"weight":1.0}},)j"
                                     R"j({"valid":"2026-09-10T15:00:00Z","cycle":"2026-09-10T06:00:00Z","lead":9},)j"
                                     R"j({"valid":"2026-09-10T18:00:00Z","cycle":"2026-09-10T06:00:00Z","lead":12}])j");

    // A model other than the game's answers with its newest run, described even when no frame is
    // listed. The end is the cycle plus lastLead: 00Z on the 10th plus 48 hours gives 00Z on the
    // 12th.
    const auto other = get(served.port(), "/api/frames?model=ecmwf-ifs");
    ASSERT_EQ(other.status, 200) << other.body;
    EXPECT_EQ(other.body, R"j({"model":"ecmwf-ifs","run":{"model":"ecmwf-ifs","cycle":"2026-09-10T00:00:00Z",)j"
                          R"j("lastLead":48,"end":"2026-09-12T00:00:00Z","wind":"newest"},"frames":[]})j");
}

// Counts how often the log tells of reading another model's run, which is how the reload test
// tells a run read again from one still held. The phrase must match the program's message word for
// word, or the count is 0.
std::size_t events(const std::string& log) {
    std::size_t n = 0;
    const std::string_view what = "read a run of another model than GFS";
    for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
}

// The order of the steps matters: a reload that finds nothing new, an ECMWF run read once and then
// held, a new GFS cycle, a second reload, and the ECMWF run read afresh because that reload
// dropped it.
TEST(ReloadRoute, ReadsNewCyclesKeepsTheNewestAndForgetsOtherModels) {
    RunsServed served(RunsServed::Runs::gfs_and_ecmwf);
    Call reload;
    reload.method = "POST";
    reload.path = "/api/reload";
    const auto first = fetch(served.port(), reload);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, R"j({"loaded":0,"cycles":["2026-09-10T00:00:00Z","2026-09-10T06:00:00Z"]})j");

    {
        // The block ends this capture before the second one is made further down, so the two
        // counts stay apart.
        LogCapture log;
        EXPECT_EQ(get(served.port(), "/api/frames?model=ecmwf-ifs").status, 200);
        EXPECT_EQ(get(served.port(), "/api/frames?model=ecmwf-ifs").status, 200);
        // Two requests but one read: the second is answered from the run already held.
        EXPECT_EQ(events(log.text()), 1u) << log.text();
        EXPECT_NE(log.text().find("mrv_api::models"), std::string::npos);
    }

    auto added = fixture::add_gfs_cycle(served.data());
    ASSERT_TRUE(added) << added.error().chain();
    // The reload's expected answer below is written for a 12Z cycle, so the fixture's choice is
    // checked first.
    EXPECT_EQ(fetch::cycle_text(*added), "2026-09-10T12Z");
    const auto second = fetch(served.port(), reload);
    EXPECT_EQ(second.status, 200);
    // Two cycles are kept: taking in 12Z pushes out 00Z.
    EXPECT_EQ(second.body, R"j({"loaded":1,"cycles":["2026-09-10T06:00:00Z","2026-09-10T12:00:00Z"]})j");

    LogCapture log;
    EXPECT_EQ(get(served.port(), "/api/frames?model=ecmwf-ifs").status, 200);
    EXPECT_EQ(events(log.text()), 1u) << log.text();
}

// Works on the state directly, without a server. "newest" counts what the catalogue holds, 0 to
// 120 every 3 hours, so 120 / 3 + 1 = 41 leads. A run's "leads" counts what the plan asks for: 121
// hourly leads and 88 three-hourly ones, 209 in all.
TEST(RunsBodyOfState, TheCataloguesNewestCyclesWithNothingFetched) {
    TempDir dir;
    ASSERT_TRUE(fixture::write_runs(dir.path() / "data", kNow));
    auto built = build_state(base_config(dir.path()), feed::UtcClock::starting_at(kNow));
    ASSERT_TRUE(built) << built.error().chain();
    auto body = runs_body(built->state->feed);
    ASSERT_TRUE(body) << body.error().message;
    ASSERT_EQ(body->size(), 6u);
    for (const auto& model : *body) {
        SCOPED_TRACE(model["id"].dump());
        EXPECT_EQ(model["fetched"], false);
        if (model["id"] == "gfs") {
            EXPECT_EQ(model["newest"].dump(), R"j({"cycle":"2026-09-10T06:00:00Z","leads":41,"maxLead":120})j");
            // The plan's leads, "0-120/1,123-384/3" in the configuration.
            EXPECT_EQ(model["runs"][0]["leads"], 209);
        } else {
            EXPECT_EQ(model["newest"], nullptr);
        }
    }
    // The outer result says whether the catalogue could be read, the inner optional whether there
    // is a cycle at all.
    auto cycle = complete_cycles(built->state->feed, fetch::gfs_model());
    ASSERT_TRUE(cycle);
    EXPECT_EQ(*cycle, sys_days(year(2026) / 9 / 10) + hours(6));
}

// Having no run is an error for a reader of frames, 503, but not for a reload, which succeeds with
// nothing loaded and an empty list.
TEST(RunRoutesEmpty, NoRunLoaded) {
    RunsServed served(RunsServed::Runs::none);
    const auto frames = get(served.port(), "/api/frames");
    EXPECT_EQ(frames.status, 503);
    EXPECT_EQ(frames.body,
              R"j({"error":"no run is loaded (mrv-api --fetch, or mrv-fetch latest then POST /api/reload)"})j");
    Call call;
    call.method = "POST";
    call.path = "/api/reload";
    const auto reload = fetch(served.port(), call);
    EXPECT_EQ(reload.status, 200);
    EXPECT_EQ(reload.body, R"j({"loaded":0,"cycles":[]})j");
}

}  // namespace
}  // namespace mrv::api::test
