/*
 * Runs downloads against loopback hosts that serve a small mirror tree, and checks each outcome
 * together with the requests the hosts logged. A test scripts its hosts, builds a client over them
 * in mirror order and runs the fetch task to its end. The result is an error, a Got with the body
 * and its mirror, or an Absent, and the order of the mirrors counts, as the first to serve the
 * file ends the search. Hosts have to stay alive through the fetch and the checks after it, since
 * their logs are the evidence.
 */
#include "fetch/mirror_fetch.hpp"

#include <gtest/gtest.h>

#include "fetch/log_capture.hpp"
#include "fetch/loopback.hpp"
#include "mirror_tree.hpp"
#include "support/temp_dir.hpp"

namespace mrv::fetch {
namespace {

using namespace testing_support;
using mrv::test_support::TempDir;
using namespace std::chrono_literals;

// The key spells out cycle 2026-09-10 06 at lead 0, the same cycle and lead that SetUp writes.
// Changing one without the other leaves the hosts with no such file to serve.
constexpr const char* kKey = "gfs.20260910/06/atmos/gfs.t06z.pgrb2.0p25.f000";
// Host scripts are keyed by request path, which starts with a slash that the mirror key lacks.
const std::string kPath = std::string("/") + kKey;

struct MirrorFetchTest : ::testing::Test {
    TempDir tree;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // half-written tree.
    void SetUp() override {
        ASSERT_TRUE(fixture_mirror::write_mirror_tree(tree.path(), gfs_model(), *parse_cycle("2026091006"), {0}, {}));
    }
    std::uint64_t file_size() { return std::filesystem::file_size(tree.path() / kKey); }
    // EXPECT_TRUE is used because ASSERT_TRUE returns without a value and does not compile in a
    // function that returns one.
    FetchClient client(std::vector<Mirror> mirrors, std::uint32_t attempts) {
        auto c = FetchClient::build(std::move(mirrors), attempts, 30s);
        EXPECT_TRUE(c);
        return *c;
    }
    static std::size_t requests(const filehost::FileHost& host) { return host.log().size(); }
};

// Each row gives the statuses the two hosts answer in turn, the last one repeating once the list
// runs out: {503} with 3 attempts is three times 503. The request counts matter as much as the
// outcome, since they show whether a status was retried, passed on to the next mirror or ended the
// download.
TEST_F(MirrorFetchTest, OutcomesAgainstTwoHosts) {
    struct Case {
        const char* name;
        std::vector<int> first;  // statuses of mirror 1 in turn
        std::vector<int> second;  // statuses of mirror 2 in turn
        std::uint32_t attempts;
        FetchRange range;
        std::string outcome;  // "got 2", "absent", or the error
        std::size_t first_requests;
        std::size_t second_requests;
    };
    const std::string k = kKey;
    // 403 and 404 move on after one request, 429 and 5xx are retried up to the attempts, and 416
    // ends the whole download. When no mirror serves the file, one absent mirror outweighs a
    // failing one: 404 then 503 is "absent" after 1 + 3 requests. With failures alone the last
    // mirror's error is the one reported, so 500 then 503 ends in the 503.
    const Case cases[] = {
        {"404 then 200", {404}, {200}, 3, WholeFile{}, "got 2", 1, 1},
        {"404 then always 503", {404}, {503}, 3, WholeFile{}, "absent", 1, 3},
        {"always 500 on both", {500}, {500}, 3, WholeFile{}, "local answered 500 Internal Server Error for " + k, 3, 3},
        {"416 ends at once", {416}, {200}, 3, WholeFile{}, "local answered 416 Range Not Satisfiable for " + k, 1, 0},
        {"attempts 0 is one request a mirror",
         {500},
         {503},
         0,
         WholeFile{},
         "local answered 503 Service Unavailable for " + k,
         1,
         1},
        {"403 skips the mirror", {403}, {200}, 3, WholeFile{}, "got 2", 1, 1},
        {"429 retried, then served", {429, 200}, {200}, 3, WholeFile{}, "got 1", 2, 0},
        {"both absent", {404}, {403}, 3, WholeFile{}, "absent", 1, 1},
        {"a probe answered 206", {200}, {200}, 3, Probe{}, "got 1", 1, 0},
        {"a range answered 206", {200}, {200}, 3, MessageRange{0, 99, 1}, "got 1", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New hosts for each row start with empty logs, so the counts below belong to that row
        // alone.
        auto h1 = start_host(tree.path(), statuses(kPath, c.first));
        auto h2 = start_host(tree.path(), statuses(kPath, c.second));
        ASSERT_TRUE(h1 && h2);
        const FetchClient fc = client({local_mirror(*h1), local_mirror(*h2)}, c.attempts);
        auto result = run_task(fetch_from_mirrors(fc, kKey, c.range));
        std::string outcome;
        if (!result) {
            // The three kinds of result are flattened into one string, so that a single column of
            // the table can name any of them.
            outcome = result.error().chain();
        } else if (auto* got = std::get_if<Got>(&*result)) {
            // Both mirrors carry the name "local", so only the base tells which one served the
            // file.
            outcome = got->mirror.base == h1->address() ? "got 1" : "got 2";
        } else {
            outcome = "absent";
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(requests(*h1), c.first_requests);
        EXPECT_EQ(requests(*h2), c.second_requests);
        // Each row expects at least one request to the first host, so this loop cannot pass merely
        // by having nothing to look at once the counts hold.
        for (const auto& entry : h1->log()) EXPECT_EQ(entry.user_agent, "mrv-fetch/0.1.0 (seawend-router)");
    }
}

TEST_F(MirrorFetchTest, AbsentOnOneFailingOnAnotherIsLogged) {
    // The capture has to exist before the fetch runs, or the lines looked for below would not
    // reach its sink.
    LogCapture log;
    auto h1 = start_host(tree.path(), statuses(kPath, {404}));
    auto h2 = start_host(tree.path(), statuses(kPath, {503}));
    const FetchClient fc = client({local_mirror(*h1), local_mirror(*h2)}, 2);
    auto result = run_task(fetch_from_mirrors(fc, kKey, WholeFile{}));
    ASSERT_TRUE(result);
    EXPECT_TRUE(std::holds_alternative<Absent>(*result));
    EXPECT_TRUE(log.sink().contains("absent on a mirror, failing on another: not published yet"));
    EXPECT_TRUE(
        log.sink().contains("absent on this mirror mirror=local key=" + std::string(kKey) + " status=404 Not Found"));
    // One line for each of the 2 attempts on the second mirror. The 404 of the first is logged as
    // absent and adds nothing to this count.
    EXPECT_EQ(log.sink().count("fetch failed mirror=local"), 2u);
}

TEST_F(MirrorFetchTest, BodiesAndRanges) {
    auto plain = start_host(tree.path());
    filehost::Script ignoring;
    ignoring["*"].ignore_range = true;
    auto ignores = start_host(tree.path(), ignoring);
    filehost::Script cutting;
    cutting["*"].cut = 2;
    auto cuts = start_host(tree.path(), cutting);
    ASSERT_TRUE(plain && ignores && cuts);

    {
        SCOPED_TRACE("the whole file");
        auto r = run_task(fetch_from_mirrors(client({local_mirror(*plain)}, 1), kKey, WholeFile{}));
        ASSERT_TRUE(r);
        EXPECT_EQ(std::get<Got>(*r).body.size(), file_size());
        EXPECT_EQ(plain->log().back().range, "");
    }
    {
        SCOPED_TRACE("a probe of a host that ignores ranges");
        auto r = run_task(fetch_from_mirrors(client({local_mirror(*ignores)}, 1), kKey, Probe{}));
        ASSERT_TRUE(r);
        // The host sends the whole file here, yet the probe hands back no bytes: it tells that the
        // file is there, and a caller must not expect content from it.
        EXPECT_TRUE(std::get<Got>(*r).body.empty());
        EXPECT_EQ(ignores->log().back().range, "bytes=0-15");
    }
    {
        SCOPED_TRACE("a range answered 200");
        // Both ends of a range are included, so {0, 99, 1} asks for 100 bytes. A 200 brings the
        // file from its start, which could pass for the wanted bytes if it were accepted, hence an
        // error.
        auto r = run_task(fetch_from_mirrors(client({local_mirror(*ignores)}, 3), kKey, MessageRange{0, 99, 1}));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().chain(), "local ignored the byte range for " + std::string(kKey));
        EXPECT_EQ(ignores->log().back().range, "bytes=0-99");
    }
    {
        SCOPED_TRACE("a 206 short of its range is got; its length is the caller's to check");
        // The range starts 10 bytes before the end and runs past it. The host can only send bytes
        // size - 10 to size - 1, which makes the 10 expected below.
        const std::uint64_t size = file_size();
        auto r = run_task(
            fetch_from_mirrors(client({local_mirror(*plain)}, 1), kKey, MessageRange{size - 10, size + 100, 1}));
        ASSERT_TRUE(r);
        EXPECT_EQ(std::get<Got>(*r).body.size(), 10u);
    }
    {
        SCOPED_TRACE("a body cut short of its length is retried, then fails");
        auto r = run_task(fetch_from_mirrors(client({local_mirror(*cuts)}, 2), kKey, WholeFile{}));
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().chain().starts_with("reading the body: ")) << r.error().chain();
        // This host serves no other block, so its whole log is the 2 attempts.
        EXPECT_EQ(cuts->log().size(), 2u);
    }
    {
        SCOPED_TRACE("a whole file beyond the cap fails that download at once");
        // The last argument caps the body in bytes. It has to stay below the size of the fixture's
        // file, or the download would succeed.
        auto r = run_task(fetch_from_mirrors(client({local_mirror(*plain)}, 3), kKey, WholeFile{}, 1000));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().chain(), "local sent more than 1000 bytes for " + std::string(kKey));
    }
    {
        SCOPED_TRACE("an inventory beyond its cap");
        const std::string idx = std::string(kKey) + ".idx";
        auto r = run_task(fetch_text_from_mirrors(client({local_mirror(*plain)}, 1), idx, 10));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().chain(), "local sent more than 10 bytes for " + idx);
    }
    {
        SCOPED_TRACE("a file that is not UTF-8 as text");
        // The body arrives in full and it is the check of the text that fails, so the message
        // names the key and the mirror instead of a status.
        auto r = run_task(fetch_text_from_mirrors(client({local_mirror(*plain)}, 1), kKey));
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().chain().starts_with(std::string(kKey) + " from local is not UTF-8: "))
            << r.error().chain();
    }
}

// With no mirror to ask, nothing has failed either, so the result is Absent with the key and not
// an error.
TEST_F(MirrorFetchTest, NoMirrorIsAbsentWithoutARequest) {
    auto r = run_task(fetch_from_mirrors(client({}, 3), kKey, WholeFile{}));
    ASSERT_TRUE(r);
    EXPECT_EQ(std::get<Absent>(*r).what, kKey);
}

// An attempts value of 0 is raised to 1 when the client is built, which is why the row with
// attempts 0 above still sees one request a mirror. The API client carries a user agent of its
// own.
TEST(FetchClientBuild, AttemptsAtLeastOne) {
    auto c = FetchClient::build({}, 0, 1s);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->attempts, 1u);
    EXPECT_EQ(c->client->user_agent(), "mrv-fetch/0.1.0 (seawend-router)");
    auto api = api_http_client(60s);
    ASSERT_TRUE(api);
    EXPECT_EQ((*api)->user_agent(), "marovane/0.1.0");
}

TEST(TransferSafety, OnlyHttpAndHttps) {
    auto c = FetchClient::build({Mirror{"local", "file:///etc/"}}, 1, 5s);
    ASSERT_TRUE(c);
    auto r = run_task(fetch_from_mirrors(*c, "hostname", WholeFile{}));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().chain().starts_with("requesting file:///etc/hostname: ")) << r.error().chain();
}

}  // namespace
}  // namespace mrv::fetch

namespace mrv::fetch {
namespace {

// A mirror that sends nothing for longer than the low-speed window: the download ends as soon as
// the window has passed, with no retry on that mirror and no other mirror asked.
TEST(MirrorFetchStall, AStalledTransferEndsTheDownloadAtOnce) {
    TempDir tree;
    ASSERT_TRUE(fixture_mirror::write_mirror_tree(tree.path(), gfs_model(), *parse_cycle("2026091006"), {0}, {}));
    filehost::Script slow;
    // The delay of 6000 ms outlasts the 1 s window set below by 5 s, so the stall is noticed well
    // before the host would answer.
    slow[kPath].delay_ms = 6000;
    auto stalling = start_host(tree.path(), slow);
    auto healthy = start_host(tree.path());
    ASSERT_TRUE(stalling && healthy);
    auto client = FetchClient::build({local_mirror(*stalling), local_mirror(*healthy)}, 3, 30s,
                                     LowSpeed{1024, std::chrono::seconds(1)});
    ASSERT_TRUE(client);
    auto r = run_task(fetch_from_mirrors(*client, kKey, WholeFile{}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain(),
              fmt::format("local moved less than 1024 bytes/s for 1 s on {}: the transfer stalled", kKey));
    EXPECT_TRUE(stalled(r.error()));
    // The host logs a request once it answers; the one request is still held there, and no
    // retry came beside it.
    EXPECT_EQ(stalling->most_in_flight(), 1);
    EXPECT_TRUE(healthy->log().empty());
    // Other failures are not stalls.
    EXPECT_FALSE(stalled(Error("requesting x").context("y")));
}

}  // namespace
}  // namespace mrv::fetch
