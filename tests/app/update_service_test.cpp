// The update service against an HTTPS file host on loopback: the check and its texts, the
// endpoints, overlapping checks, and the install with its verification and the kept package.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "app/update_check.hpp"
#include "app/update_router.hpp"
#include "app/updates.hpp"
#include "file_host.hpp"
#include "home_files.hpp"
#include "update_fixture.hpp"

namespace mrv::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The text is an owned copy, because the dialog callback is handed a `string_view`.
struct Dialog {
    std::string text;
    DialogKind kind;
};

// The file host and its files are made once for the suite, while the data folder, the window and
// the list of dialogs are new for each test. The host's request log therefore grows across tests,
// and tests that count downloads have to allow for that.
class UpdateService : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folders.
        root_ = fs::temp_directory_path() / fmt::format("mrv-updates-{}", ::getpid());
        fs::remove_all(root_);
        // The order counts from here: the certificates must exist before the host starts with
        // them, and the host must be running before `write_fixtures`, which puts its address into
        // the manifests.
        const auto tls = test_support::make_tls(root_ / "tls");
        ::setenv("CURL_CA_BUNDLE", tls.ca.c_str(), 1);
        filehost::Script script;
        // Script keys are request paths with their leading slash, while `url` is given paths
        // without one.
        script["/m/500.json"].statuses = {500};
        script["/m/204.json"].statuses = {204};
        script["/m/slow.json"].delay_ms = 1000;
        script["/p/slow.tar.gz"].delay_ms = 1000;
        script["/p/nolength.tar.gz"].no_length = true;
        auto host = filehost::FileHost::start(root_ / "host", script, 0, std::nullopt,
                                              filehost::TlsFiles{tls.certificate, tls.key});
        ASSERT_TRUE(host) << host.error().chain();
        // Ownership passes to the plain static pointer, and `TearDownTestSuite` deletes it. If the
        // start failed, the pointer is still null, which `delete` accepts.
        host_ = std::move(*host).release();
        write_fixtures();
    }

    static void TearDownTestSuite() {
        // The host goes first, so that it no longer serves from the folder when that is removed.
        delete host_;
        host_ = nullptr;
        fs::remove_all(root_);
    }

    static std::string url(std::string_view path) { return host_->address() + std::string(path); }

    // The one platform entry is linux-x86_64, so an update is found only when the service looks
    // for that key. `package` is a path on the host and need not exist there.
    static std::string manifest(std::string_view version, std::string_view package, std::string_view signature,
                                std::string_view date = "2026-12-14T09:00:00Z") {
        json m = json::object();
        m["version"] = version;
        m["notes"] = "Faster routes";
        m["pub_date"] = date;
        m["platforms"] = {{"linux-x86_64", {{"url", url(package)}, {"signature", signature}}}};
        return m.dump();
    }

    static void write_fixtures() {
        const fs::path h = root_ / "host";
        const auto key = update_test::test_key();
        const std::string package = "a Marovane package\n" + std::string(300000, 'm');
        package_ = package;
        // The signature covers the package's bytes, not its name, so this one also fits
        // nolength.tar.gz and slow.tar.gz. It does not fit altered.tar.gz, which is one byte
        // longer. The version in the trusted comment is what the service compares with the
        // announced one.
        const std::string good = update_test::to_base64(key.sign(package, "timestamp:1 version:1.3.3"));
        test::write_bytes(h / "p/good.tar.gz", package);
        test::write_bytes(h / "p/nolength.tar.gz", package);
        test::write_bytes(h / "p/slow.tar.gz", package);
        test::write_bytes(h / "p/altered.tar.gz", package + "x");
        test::write_bytes(h / "m/133.json", manifest("1.3.3", "p/good.tar.gz", good));
        test::write_bytes(h / "m/132.json", manifest("1.3.2", "p/good.tar.gz", good));
        test::write_bytes(h / "m/500.json", "{}");
        test::write_bytes(h / "m/204.json", "");
        test::write_bytes(h / "m/slow.json", manifest("1.3.3", "p/good.tar.gz", good));
        test::write_bytes(h / "m/notjson.json", "<html>");
        test::write_bytes(
            h / "m/nolinux.json",
            R"({"version":"1.3.3","platforms":{"windows-x86_64":{"url":"https://h/p","signature":"s"}}})");
        test::write_bytes(h / "m/baddate.json", manifest("1.3.3", "p/good.tar.gz", good, "14 December 2026"));
        test::write_bytes(h / "m/offset.json", manifest("1.3.3", "p/good.tar.gz", good, "2026-12-14T11:00:00+02:00"));
        // No p/missing.tar.gz is written, so the check finds an update and the download then gets
        // a 404.
        test::write_bytes(h / "m/missing.json", manifest("1.3.3", "p/missing.tar.gz", good));
        test::write_bytes(h / "m/nolength.json", manifest("1.3.3", "p/nolength.tar.gz", good));
        // Here the manifest comes at once and the package is what the script delays, the reverse
        // of m/slow.json.
        test::write_bytes(h / "m/slowpackage.json", manifest("1.3.3", "p/slow.tar.gz", good));
        // This signature is made with the right key over the right bytes, but its trusted comment
        // names a file and no version.
        test::write_bytes(h / "m/noversion.json",
                          manifest("1.3.3", "p/good.tar.gz", key.sign(package, "timestamp:1 file:good.tar.gz")));
        // Signed for 1.3.4 while the manifest announces 1.3.3.
        test::write_bytes(h / "m/otherversion.json",
                          manifest("1.3.3", "p/good.tar.gz", key.sign(package, "timestamp:1 version:1.3.4")));
        // `other_key` draws a new pair with its own id on each call, so the signature comes from a
        // key the configuration does not hold.
        test::write_bytes(h / "m/otherkey.json",
                          manifest("1.3.3", "p/good.tar.gz", update_test::other_key().sign(package, "version:1.3.3")));
        test::write_bytes(h / "m/altered.json", manifest("1.3.3", "p/altered.tar.gz", good));
    }

    void SetUp() override {
        // Each test gets a folder named after it, so packages kept by one test do not upset the
        // file counts of another. Services made within one test share it.
        data_ = root_ / fmt::format("data-{}", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data_);
        fs::create_directories(data_);
    }

    // A service on the address, with the tests' key, a recording window (or one still coming) and
    // dialogs.
    std::shared_ptr<Updates> service(std::string_view address, bool window_coming = false) {
        UpdaterConfig config{.public_key = update_test::test_key().public_key_base64(),
                             .require_signed_version = true,
                             .data_dir = data_,
                             .first_check = std::chrono::hours(1),
                             .period = std::chrono::hours(6),
                             .window_coming = window_coming};
        auto updates = updates_start(io_, std::move(config), "stable", address);
        // Without this the service has no window yet, and the test hands one over later through
        // `attach_update_window`.
        if (!window_coming) updates->window.set(window_);
        // The callback holds a plain `this`, so work started on a service must end before the
        // fixture goes. Tests that start tasks call `wait_for_update_tasks` for that reason too.
        // The lock covers a dialog that comes from such a task.
        updates->dialog = [this](std::string_view text, DialogKind kind) {
            std::lock_guard held(dialogs_mutex_);
            dialogs_.push_back({std::string(text), kind});
        };
        return updates;
    }

    // Calls the route's handler directly, with no server or socket, and waits for its reply. The
    // promise lives on this stack and the reply refers to it, so the wait also keeps it alive. A
    // handler that gave no reply would block the test here.
    static http::Response call(const http::Router& router, http::Method method, std::string_view path) {
        auto found = router.find(method, path);
        const auto* route = std::get_if<http::Router::Found>(&found);
        // Status 0 is no HTTP status, so a path or method without a route fails the caller's
        // status check.
        if (route == nullptr) return {.status = 0, .headers = {}, .body = {}, .file = {}, .stream = {}};
        std::promise<http::Response> answered;
        route->route->handler(http::Request{},
                              http::Reply([&](http::Response r) { answered.set_value(std::move(r)); }));
        return answered.get_future().get();
    }

    static json body(const http::Response& r) { return json::parse(r.body); }

    // The statuses the page received, in order.
    std::vector<json> pushes() const {
        std::vector<json> out;
        const std::string prefix = "window.dispatchEvent(new CustomEvent('mrv:app', { detail: { update: ";
        for (const auto& s : window_->scripts()) {
            // This is EXPECT and not ASSERT because GoogleTest's fatal assertions need a function
            // that returns void.
            EXPECT_TRUE(s.starts_with(prefix)) << s;
            // What remains between the prefix and the last 6 characters, which close the two
            // objects and the two calls, is the status as JSON. A change to the script's wording
            // must be made here as well, or the parse fails.
            out.push_back(json::parse(s.substr(prefix.size(), s.size() - prefix.size() - 6)));
        }
        return out;
    }

    std::vector<Dialog> dialogs() {
        // Returns a copy made under the lock, so the caller can look at it while a task adds
        // another dialog.
        std::lock_guard held(dialogs_mutex_);
        return dialogs_;
    }

    static inline fs::path root_;
    static inline filehost::FileHost* host_ = nullptr;
    static inline std::string package_;
    asio::io_context io_;  // never run: no loop fires in these tests
    fs::path data_;
    // One window serves all services a test makes, so `pushes` counts their statuses together.
    std::shared_ptr<update_test::RecordingWindow> window_ = std::make_shared<update_test::RecordingWindow>();
    std::mutex dialogs_mutex_;
    std::vector<Dialog> dialogs_;
};

TEST_F(UpdateService, CheckOutcomesAndTheirTexts) {
    struct Case {
        std::string name, path;
        json available;  // its version, or null
        json error;
    };
    const std::vector<Case> cases = {
        {"newer", "m/133.json", "1.3.3", nullptr},
        {"the same version", "m/132.json", nullptr, nullptr},
        {"204", "m/204.json", nullptr, nullptr},
        {"500", "m/500.json", nullptr, "Could not fetch a valid release JSON from the remote"},
        {"no linux entry", "m/nolinux.json", nullptr,
         "None of the fallback platforms `[\"linux-x86_64\"]` were found in the response `platforms` object"},
        {"a bad pub_date", "m/baddate.json", nullptr,
         "invalid value for `pub_date`: input contains invalid characters"},
        {"not JSON", "m/notjson.json", nullptr, "expected value at line 1 column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service for each case keeps the version or error of one case out of the next.
        auto updates = service(url(c.path));
        const auto router = update_router(updates);
        const auto answer = call(router, http::Method::post, "/api/app/update/check");
        // A failed check is still answered with 200; the failure is in the body's `error`.
        ASSERT_EQ(answer.status, 200);
        const json status = body(answer);
        // `available` is either null or an object, and reading a key of a constant null would
        // throw, so null is handled first.
        EXPECT_EQ(status["available"].is_null() ? json(nullptr) : status["available"]["version"], c.available);
        EXPECT_EQ(status["error"], c.error);
        EXPECT_FALSE(status["checking"].get<bool>());
        EXPECT_TRUE(status["lastCheck"].get<std::string>().ends_with("Z"));
        EXPECT_FALSE(status["atStart"].get<bool>());
        // The GET must return the very status the POST gave, which shows that the check's result
        // is stored and not just sent.
        EXPECT_EQ(body(call(router, http::Method::get, "/api/app/update")), status);
    }
    EXPECT_TRUE(dialogs().empty()) << "the endpoint shows no dialog";
}

TEST_F(UpdateService, HttpIsRefused) {
    // The port is that of the running host and the manifest exists, so what is left to refuse is
    // the scheme.
    auto updates = service(fmt::format("http://127.0.0.1:{}/m/133.json", host_->port()));
    const auto status = body(call(update_router(updates), http::Method::post, "/api/app/update/check"));
    EXPECT_EQ(status["error"], "The configured updater endpoint must use a secure protocol like `https`.");
}

TEST_F(UpdateService, TheFoundUpdateAndItsThreePushes) {
    auto updates = service(url("m/offset.json"));
    // The first flag marks a check at the start and ends up in `atStart`; the second asks for
    // dialogs, which `TheMenusDialogs` turns on.
    update_check(*updates, true, false);
    const auto seen = pushes();
    // One check pushes three times: when it begins, when the update is found, and when it ends
    // with `lastCheck` set.
    ASSERT_EQ(seen.size(), 3U);
    EXPECT_TRUE(seen[0]["checking"].get<bool>());
    EXPECT_EQ(seen[1]["available"],
              json::parse(R"({"version":"1.3.3","notes":"Faster routes","date":"2026-12-14T11:00:00+02:00"})"));
    EXPECT_TRUE(seen[1]["atStart"].get<bool>());
    EXPECT_FALSE(seen[2]["checking"].get<bool>());
    EXPECT_FALSE(seen[2]["lastCheck"].is_null());
    EXPECT_TRUE(dialogs().empty());
    // The same update at the next check: found again, `atStart` kept.
    update_check(*updates, false, false);
    // This check passed false, but the update was first found at the start, and that is what
    // `atStart` keeps.
    EXPECT_TRUE(update_status(*updates).at_start);
    EXPECT_EQ(pushes().size(), 6U);
}

TEST_F(UpdateService, AStatusChangedBeforeTheWindowReachesIt) {
    // While a window is still to come, status changes are held back instead of being pushed.
    auto updates = service(url("m/133.json"), /*window_coming=*/true);
    update_check(*updates, true, false);
    EXPECT_TRUE(window_->scripts().empty());
    attach_update_window(*updates, window_);
    const auto seen = pushes();
    // The check changed the status three times, yet the window gets one push, with the final
    // state: the version found and `checking` false.
    ASSERT_EQ(seen.size(), 1U) << "the last status, once";
    EXPECT_EQ(seen[0]["available"]["version"], "1.3.3");
    EXPECT_FALSE(seen[0]["checking"].get<bool>());
    // Sent once: a later window finds nothing left, and later changes go straight to it.
    attach_update_window(*updates, window_);
    EXPECT_EQ(pushes().size(), 1U);
    update_check(*updates, false, false);
    // 1 held back earlier plus the 3 of this check, which now go straight to the window.
    EXPECT_EQ(pushes().size(), 4U);
}

// Four checks with dialogs on, but three dialogs: the one that finds 1.3.3 shows none, so the
// third entry belongs to the service without an address.
TEST_F(UpdateService, TheMenusDialogs) {
    auto newest = service(url("m/132.json"));
    update_check(*newest, false, true);
    auto failing = service(url("m/500.json"));
    update_check(*failing, false, true);
    auto found = service(url("m/133.json"));
    update_check(*found, false, true);
    auto none = service("not a url");
    update_check(*none, false, true);
    const auto shown = dialogs();
    ASSERT_EQ(shown.size(), 3U);
    EXPECT_EQ(shown[0].text, "Marovane 1.3.2 is the newest version.");
    EXPECT_EQ(shown[0].kind, DialogKind::information);
    EXPECT_EQ(shown[1].text, "The update could not be checked: Could not fetch a valid release JSON from the remote");
    EXPECT_EQ(shown[1].kind, DialogKind::warning);
    EXPECT_EQ(shown[2].text, "Updates are not checked in a development build.");
    // Each of the three checks counts 3 pushes, so 3 x 3 = 9 on the shared window.
    EXPECT_EQ(pushes().size(), 9U) << "three checks reached the host; the one without address pushed nothing";
}

TEST_F(UpdateService, NoAddressNoCheck) {
    auto updates = service("not a url");
    // Text that is no URL leaves the service without an endpoint instead of making its start fail.
    EXPECT_FALSE(updates->endpoint.has_value());
    const auto router = update_router(updates);
    const auto before = body(call(router, http::Method::get, "/api/app/update"));
    // The check answers with the unchanged status: `lastCheck` stays null and no error is set, as
    // nothing was asked of a host.
    EXPECT_EQ(body(call(router, http::Method::post, "/api/app/update/check")), before);
    EXPECT_TRUE(before["lastCheck"].is_null());
    const auto install = call(router, http::Method::post, "/api/app/update/install");
    EXPECT_EQ(install.status, 404);
    EXPECT_EQ(body(install), json::parse(R"({"error":"no update is out"})"));
    EXPECT_TRUE(pushes().empty());
}

TEST_F(UpdateService, OverlappingChecksStayCheckingUntilBothEnd) {
    // The host holds this manifest back for 1000 ms, so the second check begins while the first
    // still waits.
    auto updates = service(url("m/slow.json"));
    // Each task holds its own `shared_ptr`, which keeps the service alive until the task has run.
    start_update_task(updates, [updates] { update_check(*updates, false, false); });
    start_update_task(updates, [updates] { update_check(*updates, false, false); });
    wait_for_update_tasks(*updates);
    const auto seen = pushes();
    // Two checks at three pushes each; their order may mix, so the loop below looks for the ends
    // instead of fixed places.
    ASSERT_EQ(seen.size(), 6U);
    int ended = 0;
    json last_check = nullptr;
    for (const auto& s : seen) {
        // A check's end shows as a `lastCheck` that differs from the push before. At the first
        // such change `ended` becomes 1 and `checking` must still be true; at the second it
        // becomes 2 and `checking` must be false.
        if (s["lastCheck"] == last_check) continue;
        last_check = s["lastCheck"];
        ++ended;
        // The first check to end leaves the other one running.
        EXPECT_EQ(s["checking"].get<bool>(), ended == 1);
    }
    EXPECT_EQ(ended, 2);
}

TEST_F(UpdateService, InstallKeepsTheVerifiedPackage) {
    auto updates = service(url("m/133.json"));
    const auto router = update_router(updates);
    // Before any check there is no pending update, so the install is refused with 404 and starts
    // nothing.
    const auto early = call(router, http::Method::post, "/api/app/update/install");
    EXPECT_EQ(early.status, 404);
    EXPECT_EQ(body(early), json::parse(R"({"error":"no update is out"})"));
    EXPECT_TRUE(update_status(*updates).installing == std::nullopt);

    // Something kept by an earlier install stays as it is.
    test::write_bytes(data_ / "updates/older.tar.gz", "older");
    update_check(*updates, false, false);
    const auto answer = call(router, http::Method::post, "/api/app/update/install");
    EXPECT_EQ(answer.status, 202);
    EXPECT_EQ(body(answer), json::parse(R"({"installing":true})"));
    // The 202 comes before the download is done, so the folder and the final status can be looked
    // at only after this wait.
    wait_for_update_tasks(*updates);

    const auto seen = pushes();
    // Three pushes from the check, then at least the install's start and its end. How many
    // progress pushes lie between them is not fixed.
    ASSERT_GE(seen.size(), 5U);
    // Index 3 is the first push after the check's 0 to 2: nothing received yet, and the total
    // unknown until the host answers.
    EXPECT_EQ(seen[3]["installing"], json::parse(R"({"got":0,"total":null})"));
    EXPECT_TRUE(seen[3]["error"].is_null());
    // The kept file takes its name from the last part of the package's URL.
    const fs::path kept = data_ / "updates/good.tar.gz";
    EXPECT_EQ(test::sha256_hex(kept), test::sha256_hex(root_ / "host/p/good.tar.gz"));
    EXPECT_EQ(test::read_bytes(data_ / "updates/older.tar.gz"), "older");
    const auto status = update_status(*updates);
    EXPECT_FALSE(status.installing.has_value());
    const std::string message = fmt::format(
        "Marovane 1.3.3 is downloaded and verified in {}: install it from there, then start Marovane again.",
        kept.string());
    // A staged package is no failure: the status says where it is and carries no error.
    EXPECT_FALSE(status.error.has_value()) << status.error.value_or("");
    EXPECT_EQ(status.staged, kept.string());
    EXPECT_EQ(pushes().back()["staged"], kept.string());
    EXPECT_TRUE(pushes().back()["error"].is_null());
    ASSERT_EQ(dialogs().size(), 1U);
    EXPECT_EQ(dialogs()[0].text, message);
    EXPECT_TRUE(status.available.has_value()) << "the update stays pending";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(data_ / "updates")) ++files;
    // The two are older.tar.gz and good.tar.gz.
    EXPECT_EQ(files, 2U) << "no temporary file is left";
}

TEST_F(UpdateService, RefusedPackagesLeaveNothing) {
    const std::string no_version =
        "The update signature does not specify the version it was signed for, which `requireSignedVersion` "
        "requires. Re-sign and re-publish this release, or disable `requireSignedVersion`.";
    struct Case {
        std::string manifest, error;
    };
    // Each case goes wrong at one point: no signed version, a different signed version, a foreign
    // key, changed bytes, and a download that fails. The texts are compared whole, so rewording
    // one in the service means changing it here.
    const std::vector<Case> cases = {
        {"m/noversion.json", no_version},
        {"m/otherversion.json",
         "The update was signed for version 1.3.4 but the update endpoint announced version 1.3.3. The endpoint "
         "response may have been tampered with to force installing a different release."},
        {"m/otherkey.json", "the update was signed with another key than this program trusts"},
        {"m/altered.json", "the update's signature does not match the downloaded package"},
        {"m/missing.json", "`Download request failed with status: 404 Not Found`"},
    };
    // Written once before the loop, because all cases use the same data folder and none of them
    // may touch this file.
    test::write_bytes(data_ / "updates/older.tar.gz", "older");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        auto updates = service(url(c.manifest));
        update_check(*updates, false, false);
        const auto router = update_router(updates);
        // The install is accepted even though it will fail; the reason appears in the status once
        // the task has ended.
        EXPECT_EQ(call(router, http::Method::post, "/api/app/update/install").status, 202);
        wait_for_update_tasks(*updates);
        const auto status = update_status(*updates);
        EXPECT_EQ(status.error, c.error);
        EXPECT_FALSE(status.installing.has_value());
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(data_ / "updates")) ++files;
        // The one file is older.tar.gz, so neither the refused package nor a partial download
        // stays behind.
        EXPECT_EQ(files, 1U);
        EXPECT_EQ(test::read_bytes(data_ / "updates/older.tar.gz"), "older");
    }
}

TEST_F(UpdateService, AFailedDownloadCanBeAskedAgain) {
    auto updates = service(url("m/missing.json"));
    update_check(*updates, false, false);
    const auto router = update_router(updates);
    // There is no new check between the rounds: the second 202 shows that a failed download leaves
    // the update pending and lets it be asked for again.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(call(router, http::Method::post, "/api/app/update/install").status, 202);
        wait_for_update_tasks(*updates);
    }
    int downloads = 0;
    for (const auto& entry : host_->log()) downloads += entry.path == "/p/missing.tar.gz" ? 1 : 0;
    // At least 2 and not exactly 2, because the log belongs to the whole suite and
    // `RefusedPackagesLeaveNothing` asks for the same file.
    EXPECT_GE(downloads, 2);
    const auto seen = pushes();
    // Each round: started with nothing received, then failed; between them the error page's own
    // bytes may show as progress, depending on when the progress push comes.
    const json started = json::parse(R"({"got":0,"total":null})");
    int starts = 0;
    for (const json& p : seen) starts += p["installing"] == started ? 1 : 0;
    EXPECT_GE(starts, 2);
    ASSERT_GE(seen.size(), 2U);
    // Searching from the back finds the start of the last round.
    const auto last_start =
        std::find_if(seen.rbegin(), seen.rend(), [&](const json& p) { return p["installing"] == started; });
    ASSERT_NE(last_start, seen.rend());
    // `base()` of a reverse iterator points one past the element found, so the walk begins just
    // after the last start. It stops before the final push, the one that clears `installing`: for
    // start, progress, end it checks the progress push alone.
    for (auto p = last_start.base(); p + 1 != seen.end(); ++p) EXPECT_TRUE((*p)["installing"].is_object()) << p->dump();
    EXPECT_TRUE(seen.back()["installing"].is_null());
}

TEST_F(UpdateService, ASecondRequestJoinsTheDownload) {
    auto updates = service(url("m/slowpackage.json"));
    update_check(*updates, false, false);
    const auto router = update_router(updates);
    // Counting before and after leaves out requests that other tests may have put into the shared
    // log.
    std::size_t before = 0;
    for (const auto& entry : host_->log()) before += entry.path == "/p/slow.tar.gz" ? 1U : 0U;
    EXPECT_EQ(call(router, http::Method::post, "/api/app/update/install").status, 202);
    // The package is held back for 1000 ms, so this request comes while the first download runs.
    // It is answered with 202 as well but must not fetch again, so the count rises by 1.
    EXPECT_EQ(call(router, http::Method::post, "/api/app/update/install").status, 202);
    wait_for_update_tasks(*updates);
    std::size_t after = 0;
    for (const auto& entry : host_->log()) after += entry.path == "/p/slow.tar.gz" ? 1U : 0U;
    EXPECT_EQ(after - before, 1U);
    EXPECT_TRUE(fs::exists(data_ / "updates/slow.tar.gz"));
}

TEST_F(UpdateService, NoLengthMeansNoTotal) {
    auto updates = service(url("m/nolength.json"));
    update_check(*updates, false, false);
    EXPECT_EQ(call(update_router(updates), http::Method::post, "/api/app/update/install").status, 202);
    wait_for_update_tasks(*updates);
    for (const auto& s : pushes()) {
        if (s["installing"].is_object()) {
            // The host leaves the length out for this file, so `total` must stay null through the
            // whole download and not turn into 0 or a guess.
            EXPECT_TRUE(s["installing"]["total"].is_null());
        }
    }
    // Both names were written with the same bytes, so good.tar.gz can serve as the measure. A
    // missing length must not cut the package short.
    EXPECT_EQ(test::sha256_hex(data_ / "updates/nolength.tar.gz"), test::sha256_hex(root_ / "host/p/good.tar.gz"));
}

}  // namespace
}  // namespace mrv::app
