/*
 * Downloads the pending update, verifies it and keeps the package for the user to install.
 * `start_update_install` lets one run through at a time and gives it a task, where
 * `update_install` works on its own copy of the pending record. The package is held in memory
 * until its signature has been checked, so nothing unverified is written to disk. Progress
 * statuses go out from the download callback, and a staged or failed status closes the run.
 */
#include "app/update_install.hpp"

#include <unistd.h>

#include <chrono>
#include <span>
#include <system_error>
#include <utility>

#include "app/app_identity.hpp"
#include "app/file_writing.hpp"
#include "app/minisign_verify.hpp"
#include "app/update_http.hpp"
#include "base/log.hpp"

namespace mrv::app {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<spdlog::logger> install_log() { return logger("mrv_app_lib::update"); }

// The progress rule: a status at most every 250 ms, sent only when a chunk arrives strictly
// later than that after the last one sent.
class ProgressPacer {
public:
    // The clock starts at construction, so the first 250 ms send no progress.
    explicit ProgressPacer(Updates& updates) : updates_(updates), last_(std::chrono::steady_clock::now()) {}

    void chunk(std::uint64_t length, std::optional<std::uint64_t> total) {
        // Counted even when no status goes out. With chunks seen at 100, 250 and 260 ms, only the
        // third sends, and it reports the sum of all three.
        got_ += length;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ > std::chrono::milliseconds(250)) {
            last_ = now;
            push_update_status(updates_, install_progress({.got = got_, .total = total}));
        }
    }

private:
    Updates& updates_;
    std::uint64_t got_ = 0;
    std::chrono::steady_clock::time_point last_;
};

// Writes the package beside its final name, then renames it: a reader never sees half a file,
// and a failed write leaves the packages kept before untouched.
Result<fs::path> keep_package(const fs::path& folder, const std::string& name, std::string_view bytes) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail("creating {}: {}", folder.string(), error.message());
    const fs::path final_path = folder / name;
    // For "app.deb" and process 42 this is ".app.deb.42.part". It lies in the same folder so that
    // the rename stays within one file system, and the process id keeps two running programs from
    // sharing it.
    const fs::path temporary = folder / fmt::format(".{}.{}.part", name, ::getpid());
    if (auto written = write_file(temporary, bytes); !written) {
        fs::remove(temporary, error);
        return fail(std::move(written.error()).context("writing " + temporary.string()));
    }
    // Replaces a package already kept under the same name in one step.
    fs::rename(temporary, final_path, error);
    if (error) {
        std::error_code ignored;
        // Uses a second error code, because `error` still holds the rename's failure for the
        // message below.
        fs::remove(temporary, ignored);
        return fail("moving the package to {}: {}", final_path.string(), error.message());
    }
    return final_path;
}

Result<fs::path> download_and_verify(Updates& updates, const UpdateRecord& update) {
    ProgressPacer pacer(updates);
    auto answer = https_get(
        {.url = update.url,
         .accept = std::nullopt,
         .timeout = std::chrono::hours(1),
         .progress = [&pacer](std::uint64_t n, std::optional<std::uint64_t> total) { pacer.chunk(n, total); }});
    if (!answer) return fail(std::move(answer.error()));
    if (answer->status < 200 || answer->status > 299) {
        return fail("`Download request failed with status: {}`", status_text(*answer));
    }
    const auto& body = answer->body;
    // A view of the answer's body, not a copy: the bytes verified are the very ones saved below.
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(body.data()), body.size());
    const auto& config = updates.config;
    std::optional<std::string_view> version;
    // Left empty unless the configuration asks for a signed version, so that the verifier gets an
    // expected version only then.
    if (config.require_signed_version) version = update.summary.version;
    if (auto verified = verify_minisign(bytes, update.signature, config.public_key, version); !verified) {
        return fail(std::move(verified.error()));
    }
    return keep_package(config.data_dir / "updates", package_file_name(update.url, update.summary.version), body);
}

}  // namespace

std::string package_file_name(std::string_view url, std::string_view version) {
    auto path = url.substr(0, url.find_first_of("?#"));
    const auto scheme = path.find("://");
    // Dropping the scheme keeps a bare host from passing as a file name: "host" has no slash left
    // and falls back to "marovane-1.2.0" for version 1.2.0, while "host/a/app.deb?x=1" gives
    // "app.deb".
    if (scheme != std::string_view::npos) path.remove_prefix(scheme + 3);
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // The name is joined to the updates folder, so it must be one ordinary component; hidden names
    // and those containing "%", a backslash or ":" take the fallback too.
    const bool plain = !name.empty() && name != "." && name != ".." && !name.starts_with('.') &&
                       name.find_first_of("%\\:") == std::string_view::npos;
    return plain ? std::string(name) : fmt::format("marovane-{}", version);
}

void update_install(Updates& updates) {
    std::optional<UpdateRecord> update;
    {
        // Copied under the lock and used without it, so the long download blocks no check, and a
        // check that replaces `pending` does not alter this run.
        auto held = updates.pending_lock.lock();
        update = updates.pending;
    }
    if (!update) return;
    const std::string& version = update->summary.version;
    install_log()->info("installing the update version={}", version);
    push_update_status(updates, install_started());

    auto kept = download_and_verify(updates, *update);
    // `pending` is not cleared on failure, so the install can be started again.
    if (!kept) {
        const std::string text = kept.error().chain();
        install_log()->warn("installing the update: {}", text);
        push_update_status(updates, install_failed(text));
        return;
    }
    // This build runs no installer: the user installs the verified package, so nothing restarts
    // and the update stays pending.
    install_log()->info("the update is verified and saved version={} path={}", version, kept->string());
    const std::string message =
        fmt::format("{} {} is downloaded and verified in {}: install it from there, then start {} again.", kDisplayName,
                    version, kept->string(), kDisplayName);
    if (updates.window.get() || updates.dialog) update_dialog(updates, message, DialogKind::information);
    push_update_status(updates, install_staged(kept->string()));
}

void start_update_install(const std::shared_ptr<Updates>& updates) {
    // `exchange` returns the old value: the first caller sees false and goes on, later ones see
    // true and return until the task resets the flag.
    if (updates->install_running.exchange(true)) return;
    start_update_task(updates, [updates] {
        update_install(*updates);
        // Reached after success, failure and an empty `pending` alike, since `update_install`
        // returns normally from each.
        updates->install_running = false;
    });
}

}  // namespace mrv::app
