/*
 * Runs the land index download against a file host on loopback and checks what it leaves behind:
 * the installed index, the files on disk, the land's status entry and the log. The tests build a
 * state whose configuration names that host, then call the download with a wait callback in place
 * of a real sleep, and some pass a loader of their own. The callback runs between a failed attempt
 * and the next one, so it is the place where a test inspects the failure and changes what the host
 * serves. The loader runs once the file is in place, which lets a test see the status at that
 * moment.
 */
#include "feed/land_index_task.hpp"

#include <cctype>
#include <chrono>
#include <sstream>

#include <gtest/gtest.h>

#include "api/build_state.hpp"
#include "api/state_fixture.hpp"
#include "fetch/file_download.hpp"
#include "fetch/sha256.hpp"
#include "file_host.hpp"
#include "land_writer.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono_literals;

// A file that cannot be opened gives an empty string instead of an error, so comparing the result
// with a real index fails the test without throwing.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The source text is what land_description reports after a load. Tests use it to tell this index
// from a packaged one built with another text.
std::string index_bytes() {
    land_writer::LandShapes shapes;
    shapes.source = "a square island";
    shapes.add_box(10, 10, 12, 12);
    return land_writer::build_index(shapes);
}

// Capital letters make the digest differ in case from the one the hash class returns, so a
// download that accepts it must compare without regard to case. The cast to unsigned char is
// needed because std::toupper is undefined for negative values other than EOF.
std::string upper_digest(std::string_view bytes) {
    fetch::Sha256 sha;
    sha.update(bytes);
    std::string hex = sha.hex();
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

// A state with the default land and no index, its file host on loopback serving `host_root`.
struct LandDownload {
    // Members are destroyed in reverse order, so both folders outlive the host that serves from
    // one and this fixture's hold on the state that uses the other. Keep them declared first.
    TempDir host_root;
    TempDir dir;
    std::unique_ptr<filehost::FileHost> host;
    std::shared_ptr<feed::FeedState> state;
    std::string index = index_bytes();

    // A constructor cannot use the ASSERT macros, so a failed step records a failure and returns
    // early with `state` still null. Each test that uses this fixture therefore checks `state`
    // before anything else; the helpers below dereference it, or `host`, unchecked.
    LandDownload() {
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        // The host starts before the configuration is written because its address is known only
        // once it runs.
        auto started = filehost::FileHost::start(host_root.path());
        if (!started) {
            ADD_FAILURE() << started.error().chain();
            return;
        }
        host = std::move(*started);
        ApiConfig config = base_config(dir.path());
        config.land = "f";
        config.files_url = host->address();
        auto built = build_state(config);
        if (!built) {
            ADD_FAILURE() << built.error().chain();
            return;
        }
        state = api::feed_of(built->state);
    }
    fs::path index_path() const { return state->data_dir / "land" / "land-f.bin"; }
    // The address already ends in a slash, so the path is appended without one. The expected error
    // texts are built on this URL.
    std::string index_url() const { return host->address() + "land/land-f.bin"; }
    void serve(const std::string& path, std::string_view bytes) const { write_bytes(host_root.path() / path, bytes); }
    // The digest file has the layout sha256sum writes: the digest, two spaces, the file name. The
    // reader has to take the digest alone and leave the name.
    void serve_index_with_digest() const {
        serve("land/land-f.bin", index);
        serve("land/land-f.bin.sha256", upper_digest(index) + "  land-f.bin\n");
    }
    // Returns a copy made under the status lock, so callers can look at it without holding the
    // lock. A land with no entry yet gives a default status, which a caller cannot tell from an
    // entry with default values.
    feed::ModelStatus land_status() const {
        auto held = state->fetch_status.lock.lock();
        const auto found = state->fetch_status.entries.find("land");
        return found == state->fetch_status.entries.end() ? feed::ModelStatus{} : found->second;
    }
    // Paths in the host's log begin with a slash, unlike the relative paths given to `serve`. The
    // comparison adds 0 or 1 for each logged request.
    std::size_t requests_of(std::string_view path) const {
        std::size_t n = 0;
        for (const auto& e : host->log()) n += e.path == path;
        return n;
    }
    bool installed() const { return feed::land_index(*state) != nullptr; }
    // Runs the task once, no retry expected; the land's status as it stood while the index loaded.
    std::optional<feed::ModelStatus> download_once() const {
        // Stays empty if the attempt never reaches the loader, so callers check it before they
        // read the pass inside.
        std::optional<feed::ModelStatus> while_loading;
        // Wraps the real loader: the status is copied first, then the index loads as usual.
        // Reading it after the download returns would be too late, since the pass is cleared by
        // then.
        const feed::LandLoader load = [&](const fs::path& data_dir) {
            while_loading = land_status();
            return feed::load_default_land(data_dir);
        };
        feed::download_land_index(
            host->address(), state, [](std::chrono::seconds) { ADD_FAILURE() << "no retry"; }, load);
        return while_loading;
    }
};

// Separates two questions. A download is pending when it is due and no land is in force, and
// wanted whenever it is due, even if the packaged index already serves. Only the fifth row tells
// them apart: there pending is false and wanted is true.
TEST(LandIndexTask, DownloadCondition) {
    struct Case {
        const char* name;
        bool host;
        std::string land;
        bool loaded;
        bool pending;
        bool packaged;  // the program's own index is given
        bool wanted;  // the download runs
        // Null means that no land is in force, and is compared as an empty optional below.
        const char* from;  // where the land in force came from
    };
    const Case cases[] = {
        {"host, default land, none loaded", true, "f", false, true, false, true, nullptr},
        {"no host", false, "f", false, false, false, false, nullptr},
        {"land not the default", true, "none", false, false, false, false, nullptr},
        {"an index loaded", true, "f", true, false, false, false, "downloaded"},
        // The program's own index stands in: routes have land, and the download still replaces it.
        {"host, the packaged index in force", true, "f", false, false, true, true, "packaged"},
        {"no host, the packaged index in force", false, "f", false, false, true, false, "packaged"},
        {"the data folder's index wins over the packaged one", true, "f", true, false, true, false, "downloaded"},
        {"land none leaves the packaged one aside", true, "none", false, false, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ApiConfig config = base_config(dir.path());
        config.land = c.land;
        // No download is run in this test, so the address only has to be present; nothing needs to
        // answer there.
        if (c.host) config.files_url = "http://127.0.0.1:1/";
        if (c.loaded) {
            fs::create_directories(config.data_dir / "land");
            // Must be written before build_state, which loads the index it finds in the data
            // folder. The state then reports that file as "downloaded", though no transfer took
            // place in this run.
            write_bytes(config.data_dir / "land" / "land-f.bin", index_bytes());
        }
        if (c.packaged) {
            config.packaged_land = dir.path() / "app" / "land-f.bin";
            fs::create_directories(dir.path() / "app");
            write_bytes(*config.packaged_land, index_bytes());
        }
        auto built = build_state(config);
        ASSERT_TRUE(built.has_value()) << built.error().chain();
        EXPECT_EQ(feed::land_download_pending(built->state->feed), c.pending);
        EXPECT_EQ(feed::land_download_wanted(built->state->feed), c.wanted);
        EXPECT_EQ(feed::land_from(built->state->feed), c.from ? std::optional<std::string>(c.from) : std::nullopt);
    }
}

TEST(LandIndexTask, TheDownloadedIndexReplacesThePackagedOne) {
    TempDir packaged;
    // This index differs from index_bytes in both its source text and its box, so the description
    // alone shows which of the two is in force.
    land_writer::LandShapes shapes;
    shapes.source = "the program's own";
    shapes.add_box(20, 20, 22, 22);
    write_bytes(packaged.path() / "land-f.bin", land_writer::build_index(shapes));

    TempDir host_root;
    TempDir dir;
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    auto host = filehost::FileHost::start(host_root.path());
    ASSERT_TRUE(host) << host.error().chain();
    const std::string index = index_bytes();
    // No digest file is served next to the index. The download has to install it all the same,
    // since a missing digest only means that nothing is compared.
    write_bytes(host_root.path() / "land" / "land-f.bin", index);
    ApiConfig config = base_config(dir.path());
    config.land = "f";
    config.files_url = (*host)->address();
    config.packaged_land = packaged.path() / "land-f.bin";
    auto built = build_state(config);
    ASSERT_TRUE(built.has_value()) << built.error().chain();
    const auto state = api::feed_of(built->state);
    EXPECT_EQ(feed::land_description(*state), std::optional<std::string>("the program's own"));
    EXPECT_EQ(feed::land_from(*state), std::optional<std::string>("packaged"));
    // The packaged index is in force at this point, yet the download is still wanted. Without that
    // the next step would have no reason to run.
    ASSERT_TRUE(feed::land_download_wanted(*state));

    // No loader is passed, so the default one reads the file that was just downloaded.
    feed::download_land_index((*host)->address(), state, [](std::chrono::seconds) { ADD_FAILURE() << "no retry"; });
    EXPECT_EQ(feed::land_description(*state), std::optional<std::string>("a square island"));
    EXPECT_EQ(feed::land_from(*state), std::optional<std::string>("downloaded"));
    // With the downloaded index in force the condition turns false, so asking again would not
    // start a second download.
    EXPECT_FALSE(feed::land_download_wanted(*state));
    EXPECT_EQ(read_bytes(state->data_dir / "land" / "land-f.bin"), index);
}

TEST(LandIndexTask, ACapitalDigestWithAFileNameChecksAndInstalls) {
    LogCapture log;
    LandDownload d;
    ASSERT_TRUE(d.state);
    d.serve_index_with_digest();
    const std::optional<feed::ModelStatus> while_loading = d.download_once();

    EXPECT_TRUE(d.installed());
    EXPECT_EQ(feed::land_description(*d.state), std::optional<std::string>("a square island"));
    EXPECT_EQ(read_bytes(d.index_path()), d.index);
    // The partial file must be gone after success: the bytes now stand under the final name only.
    EXPECT_FALSE(fs::exists(fetch::part_path(d.index_path())));
    const feed::ModelStatus status = d.land_status();
    EXPECT_TRUE(status.enabled);
    EXPECT_FALSE(status.pass);
    EXPECT_FALSE(status.last_error);
    EXPECT_FALSE(feed::land_download_pending(*d.state));

    // Once in place, before the load: the pass counts the whole file and reads "load".
    ASSERT_TRUE(while_loading && while_loading->pass);
    // This is the copy taken inside the loader. The status read after the download, checked above,
    // no longer has a pass.
    const feed::PassProgress& pass = *while_loading->pass;
    EXPECT_EQ(pass.model, "land");
    EXPECT_EQ(pass.what, "load");
    EXPECT_EQ(pass.bytes, d.index.size());
    // Progress is counted in megabytes through the same helper the feed uses, while `bytes` holds
    // the exact size. Done equals total because the whole file has arrived before the load begins.
    EXPECT_EQ(pass.done, feed::land_megabytes(static_cast<double>(d.index.size())));
    EXPECT_EQ(pass.total, pass.done);
    EXPECT_FALSE(pass.cycle);

    const std::string text = log.text();
    // Integer division, so the log shows whole megabytes rounded down: an index below 1,000,000
    // bytes is logged as mb=0.
    const std::string mb = std::to_string(d.index.size() / 1'000'000);
    EXPECT_NE(text.find("the land index downloaded to " + d.index_path().string() + " mb=" + mb + " checked=true"),
              std::string::npos)
        << text;
}

// Each failure is recorded, then the next attempt, a minute later, succeeds once the cause is gone.
TEST(LandIndexTask, FailedAttemptsAreRecordedAndTriedAgainInAMinute) {
    // The cases hold functions instead of values because the expected error contains the host's
    // address, which is known only after each case has built its own LandDownload.
    struct Case {
        const char* name;
        std::function<void(LandDownload&)> serve;  // the host before the first attempt
        std::function<std::string(const LandDownload&)> error;  // the first attempt's
        std::function<void(LandDownload&)> mend;  // the host before the second
        bool checked;  // whether the second attempt compared a digest
    };
    const Case cases[] = {
        {"a digest of 63 digits",
         [](LandDownload& d) {
             d.serve("land/land-f.bin", d.index);
             // Dropping the first character leaves 63 of the 64 hex digits. The attempt must fail
             // on this, not treat the malformed digest as an absent one and install the index
             // unchecked.
             d.serve("land/land-f.bin.sha256", upper_digest(d.index).substr(1) + "  land-f.bin\n");
         },
         [](const LandDownload& d) { return d.index_url() + ".sha256 holds no SHA-256"; },
         [](LandDownload& d) { d.serve_index_with_digest(); }, true},
        {"a body cut short of its Content-Length",
         [](LandDownload& d) {
             // The host announces 1000 bytes and withholds the last 400, so the client receives
             // 600 and the expected error reads "600 bytes of 1000".
             d.serve("land/land-f.bin", std::string(1000, 'x'));
             filehost::Script script;
             script["/land/land-f.bin"].cut = 400;
             d.host->set_script(script);
         },
         [](const LandDownload& d) { return d.index_url() + ": 600 bytes of 1000"; },
         [](LandDownload& d) {
             // An empty script lifts the cut; without this the second attempt would be shortened
             // as well.
             d.host->set_script({});
             d.serve("land/land-f.bin", d.index);
         },
         false},
        {"the index missing on the host", [](LandDownload&) {},
         [](const LandDownload& d) { return d.index_url() + " answered 404 Not Found"; },
         [](LandDownload& d) { d.serve("land/land-f.bin", d.index); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        LandDownload d;
        ASSERT_TRUE(d.state);
        c.serve(d);
        std::vector<std::chrono::seconds> waits;
        // The callback returns at once, so the test does not spend the minute. It checks that the
        // failure left neither an index nor a partial file, then mends the host for the attempt
        // that follows.
        feed::download_land_index(d.host->address(), d.state, [&](std::chrono::seconds wait) {
            waits.push_back(wait);
            const feed::ModelStatus status = d.land_status();
            EXPECT_EQ(status.last_error, std::optional<std::string>(c.error(d)));
            EXPECT_FALSE(status.pass);
            EXPECT_FALSE(fs::exists(d.index_path()));
            EXPECT_FALSE(fs::exists(fetch::part_path(d.index_path())));
            EXPECT_FALSE(d.installed());
            c.mend(d);
        });
        // Exactly one wait of a minute: the first attempt failed and the second succeeded. Another
        // entry would mean that the mended host was refused too.
        EXPECT_EQ(waits, (std::vector<std::chrono::seconds>{60s}));
        EXPECT_TRUE(d.installed());
        EXPECT_FALSE(d.land_status().last_error);
        // The digest is asked for once in each attempt, so two attempts give two requests. This
        // holds even where the host has no digest file or no index.
        EXPECT_EQ(d.requests_of("/land/land-f.bin.sha256"), 2u);
        const std::string text = log.text();
        EXPECT_NE(text.find("the land index from " + d.host->address() + ": " + c.error(d) + "; again in a minute"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(c.checked ? "checked=true" : "checked=false"), std::string::npos) << text;
    }
}

TEST(LandIndexTask, AFileInPlaceIsLoadedWithoutADownload) {
    LogCapture log;
    LandDownload d;
    ASSERT_TRUE(d.state);
    // Written after the state was built, so the file is on disk but not loaded. The download has
    // to notice it and skip the transfer.
    write_bytes(d.index_path(), d.index);
    const std::optional<feed::ModelStatus> while_loading = d.download_once();
    EXPECT_TRUE(d.installed());
    EXPECT_TRUE(d.host->log().empty());
    ASSERT_TRUE(while_loading && while_loading->pass);
    EXPECT_EQ(while_loading->pass->what, "load");
    // Nothing was transferred, so the pass counts 0 bytes, whereas after a download it carries the
    // file's size.
    EXPECT_EQ(while_loading->pass->bytes, 0u);
    EXPECT_TRUE(while_loading->enabled);
    EXPECT_NE(log.text().find("the land index found in " + d.index_path().string()), std::string::npos);
}

// A file in place that does not load would fail every attempt forever: it goes aside and the
// next attempt downloads the index.
TEST(LandIndexTask, ATruncatedFileInPlaceIsSetAsideAndDownloadedAgain) {
    LogCapture log;
    LandDownload d;
    ASSERT_TRUE(d.state);
    d.serve_index_with_digest();
    const std::string truncated = d.index.substr(0, d.index.size() / 2);
    // A file from an earlier failure already holds the name used for setting aside. The move has
    // to replace it, which the later comparison with `truncated` proves.
    write_bytes(fs::path(d.index_path().string() + ".bad"), "an older bad file");
    write_bytes(d.index_path(), truncated);
    std::vector<std::chrono::seconds> waits;
    // The host serves a good index from the start, so the callback has nothing to mend. It only
    // checks that the bad file has left its place before the next attempt; otherwise that attempt
    // would find it again.
    feed::download_land_index(d.host->address(), d.state, [&](std::chrono::seconds wait) {
        waits.push_back(wait);
        EXPECT_TRUE(d.land_status().last_error);
        EXPECT_FALSE(fs::exists(d.index_path()));
    });
    EXPECT_EQ(waits, (std::vector<std::chrono::seconds>{60s}));
    EXPECT_TRUE(d.installed());
    EXPECT_EQ(read_bytes(fs::path(d.index_path().string() + ".bad")), truncated);
    EXPECT_EQ(read_bytes(d.index_path()), d.index);
    EXPECT_FALSE(d.land_status().last_error);
    EXPECT_NE(log.text().find("does not load: moved to " + d.index_path().string() + ".bad"), std::string::npos);
}

// A loader that finds no file is a failed attempt, not an installed index.
TEST(LandIndexTask, AFileGoneBeforeTheLoadIsAFailure) {
    LandDownload d;
    ASSERT_TRUE(d.state);
    d.serve_index_with_digest();
    // Returns success with an empty pointer, the case of a file that vanished between the download
    // and the load. The attempt has to turn this into an error itself, because the loader reports
    // none.
    const feed::LandLoader nothing = [](const fs::path&) -> Result<feed::SharedLand> { return feed::SharedLand{}; };
    // Calls a single attempt directly, without the retry loop, so that the error comes back to the
    // test instead of going into the status.
    auto attempt = feed::land_index_attempt(d.host->address(), *d.state, nothing);
    ASSERT_FALSE(attempt.has_value());
    EXPECT_EQ(attempt.error().chain(), "the land index " + d.index_path().string() + " went away before it was loaded");
    EXPECT_FALSE(d.installed());

    int calls = 0;
    // Finds nothing on the first call and loads normally from the second on, which gives the retry
    // loop one failure followed by one success.
    const feed::LandLoader gone_once = [&](const fs::path& data_dir) -> Result<feed::SharedLand> {
        if (++calls == 1) return feed::SharedLand{};
        return feed::load_default_land(data_dir);
    };
    std::vector<std::chrono::seconds> waits;
    feed::download_land_index(
        d.host->address(), d.state, [&](std::chrono::seconds w) { waits.push_back(w); }, gone_once);
    EXPECT_EQ(waits.size(), 1u);
    EXPECT_TRUE(d.installed());
    EXPECT_FALSE(d.land_status().last_error);
}

}  // namespace
}  // namespace mrv::api::test
