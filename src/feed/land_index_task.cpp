/*
 * Brings the default land index into the state while it is wanted. land_index_task starts a
 * detached thread running download_land_index, which repeats land_index_attempt until one
 * succeeds. An attempt uses the file on disk or downloads it, loads it, and puts it into the state
 * under land_lock. Meanwhile the land entry of the fetch status shows a download or load pass,
 * then none, with last_error set by a failure and cleared by success. The status lock and
 * land_lock are taken one after the other, not nested.
 */
#include "feed/land_index_task.hpp"

#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"
#include "feed/fetch_status.hpp"
#include "feed/land_loading.hpp"
#include "fetch/file_download.hpp"
#include "fetch/http_client.hpp"
#include "fetch/url_text.hpp"

namespace mrv::feed {
namespace {

auto files_log() { return logger("mrv_api::files"); }

// `what` is stored as a view that stays in the status after this call, so it must point at lasting
// text such as a literal.
PassProgress land_pass(std::string_view what, Instant since) {
    return PassProgress{.model = kLandStatusKey,
                        .cycle = std::nullopt,
                        .what = what,
                        .done = 0,
                        .total = 0,
                        .bytes = 0,
                        .since = since,
                        .hours = std::nullopt,
                        .to_hours = std::nullopt};
}

void change_status(FeedState& state, const std::function<void(ModelStatus&)>& change) {
    update_model_status(state.fetch_status, kLandStatusKey, change);
}

bool file_present(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code form does not throw on a failed lookup: a path that cannot be examined counts
    // as absent.
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status);
}

// The index file as the host publishes it, written into place; gives the bytes and whether a
// digest was published and compared.
struct Downloaded {
    std::uint64_t bytes = 0;
    bool checked = false;
};

Result<Downloaded> download_index(const std::string& files_url, FeedState& state, const std::filesystem::path& file,
                                  Instant since) {
    auto client = fetch::api_http_client(kLandRequestTimeout);
    if (!client) return fail(std::move(client.error()));
    // Shown before the first request, so the wait for the digest already appears as a pass.
    change_status(state, [&](ModelStatus& s) {
        s.enabled = true;
        s.pass = land_pass("land", since);
    });
    const std::string index_url = fetch::join_url(files_url, kLandIndexPath);
    // Asked for before the file because download_file takes the digest as an argument. A failed
    // request ends the attempt; an empty digest does not, and is reported as checked=false.
    auto digest = fetch::fetch_sha256(**client, fetch::join_url(files_url, std::string(kLandIndexPath) + ".sha256"));
    if (!digest) return fail(std::move(digest.error()));
    const fetch::DownloadProgress progress = [&](std::uint64_t bytes, std::optional<std::uint64_t> announced) {
        PassProgress pass = land_pass("land", since);
        // done and total are in megabytes while bytes stays exact: 2 500 000 of 10 000 000 bytes
        // shows as 3 of 10. An unannounced size leaves total at 0.
        pass.done = land_megabytes(static_cast<double>(bytes));
        pass.total = announced ? land_megabytes(static_cast<double>(*announced)) : 0;
        pass.bytes = bytes;
        change_status(state, [&](ModelStatus& s) { s.pass = pass; });
    };
    auto bytes = fetch::download_file(**client, index_url, file, *digest, progress);
    if (!bytes) return fail(std::move(bytes.error()));
    return Downloaded{*bytes, digest->has_value()};
}

// A file that does not load would fail every later attempt: it goes aside, replacing an older
// one, and the next attempt downloads the index again.
void set_aside(const std::filesystem::path& file) {
    std::filesystem::path bad = file;
    // += extends the file name, giving "land-f.bin.bad"; / would have named a file inside a
    // folder.
    bad += ".bad";
    std::error_code ec;
    std::filesystem::rename(file, bad, ec);
    if (ec) {
        files_log()->warn("the land index {} does not load and cannot be moved to {}: {}", file.string(), bad.string(),
                          ec.message());
        return;
    }
    files_log()->warn("the land index {} does not load: moved to {}", file.string(), bad.string());
}

}  // namespace

bool land_download_wanted(const FeedState& state) {
    if (!state.files_url.has_value() || !state.land_is_default) return false;
    // The land and its origin are replaced while the program runs, so they are read under the
    // lock.
    auto held = state.land_lock.read();
    return !state.land || state.land_origin != LandOrigin::downloaded;
}

bool land_download_pending(const FeedState& state) {
    return land_download_wanted(state) && !land_description(state).has_value();
}

Result<SharedLand> load_default_land(const std::filesystem::path& data_dir) { return load_land_index(data_dir, "f"); }

Result<void> land_index_attempt(const std::string& files_url, FeedState& state, const LandLoader& load) {
    // Taken once, so the download and the load that follows it show the same start.
    const Instant since = state.clock.now();
    const std::filesystem::path file = state.data_dir / kLandIndexPath;
    if (file_present(file)) {
        files_log()->info("the land index found in {}", file.string());
        change_status(state, [&](ModelStatus& s) {
            s.enabled = true;
            s.pass = land_pass("load", since);
        });
    } else {
        auto downloaded = download_index(files_url, state, file, since);
        if (!downloaded) return fail(std::move(downloaded.error()));
        files_log()->info("the land index downloaded to {} mb={} checked={}", file.string(),
                          downloaded->bytes / 1'000'000, downloaded->checked);
        change_status(state, [](ModelStatus& s) {
            // Only the label changes, so the download's final counts and start time stay visible
            // during the load.
            if (s.pass) s.pass->what = "load";
        });
    }

    // Runs without land_lock, so readers can go on using the index already in place, if there is
    // one.
    auto loaded = load(state.data_dir);
    if (!loaded) {
        set_aside(file);
        return fail(std::move(loaded.error()));
    }
    // The file went away between the look and the load: no index is no success.
    if (!*loaded) return fail("the land index {} went away before it was loaded", file.string());
    {
        // One write hold covers both fields, so land_download_wanted cannot see the new index with
        // the old origin.
        auto held = state.land_lock.write();
        state.land = std::move(*loaded);
        state.land_origin = LandOrigin::downloaded;
    }
    // Comes after the installation, so the pass disappears only once the index can be used.
    // last_error is cleared here and not at the start of an attempt, so an earlier failure stays
    // visible during the next try.
    change_status(state, [](ModelStatus& s) {
        s.pass.reset();
        s.last_error.reset();
    });
    return {};
}

void download_land_index(std::string files_url, std::shared_ptr<FeedState> state, const LandRetryWait& wait,
                         const LandLoader& load) {
    for (;;) {
        auto attempt = land_index_attempt(files_url, *state, load);
        if (attempt) return;
        std::string text = attempt.error().chain();
        // Logged before the change below, which moves `text` away.
        files_log()->warn("the land index from {}: {}; again in a minute", files_url, text);
        change_status(*state, [&](ModelStatus& s) {
            s.last_error = std::move(text);
            s.pass.reset();
        });
        wait(kLandRetry);
    }
}

void land_index_task(std::shared_ptr<FeedState> state) {
    if (!land_download_wanted(*state)) return;
    // Copied out first, because `state` itself is moved into the thread's closure.
    std::string files_url = *state->files_url;
    try {
        // Nothing joins the detached thread; its own shared_ptr keeps the state alive until it
        // ends. The lambda is mutable so that its captures can be moved on.
        std::thread([files_url = std::move(files_url), state = std::move(state)]() mutable {
            const LandRetryWait sleep = [](std::chrono::seconds d) { std::this_thread::sleep_for(d); };
            download_land_index(std::move(files_url), std::move(state), sleep);
        }).detach();
    } catch (const std::system_error& e) {
        files_log()->error("the land index download cannot start: {}", e.what());
    }
}

}  // namespace mrv::feed
