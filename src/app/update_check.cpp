/*
 * Checks for updates on request and on a repeating timer. `updates_start` builds the shared record
 * and, when there is an address, arms a timer on the io_context; its handler starts a task that
 * checks and then arms the next timer. A check asks the manifest, sets or clears `pending` under
 * its lock, and pushes the statuses in order: started, the outcome, ended. The menu's check takes
 * the same path with dialogs switched on.
 */
#include "app/update_check.hpp"

#include <asio/steady_timer.hpp>

#include <chrono>
#include <utility>

#include "app/app_identity.hpp"
#include "app/update_http.hpp"
#include "base/log.hpp"

namespace mrv::app {
namespace {

std::shared_ptr<spdlog::logger> check_log() { return logger("mrv_app_lib::update"); }

Instant utc_now() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); }

// What the manifest says for this program: an update, none, or the error's text.
Result<std::optional<UpdateRecord>> ask_manifest(const Endpoint& endpoint) {
    // Tested before any request goes out; `https_get` also holds libcurl to https, redirects
    // included.
    if (endpoint.scheme != "https") {
        return fail("The configured updater endpoint must use a secure protocol like `https`.");
    }
    const std::string current_text = app_version();
    auto current = parse_semantic_version(current_text);
    if (!current) return fail(std::move(current.error()));
    const Platform platform = this_platform();
    auto answer = https_get({.url = expand_placeholders(endpoint.url, current_text, platform),
                             .accept = "application/json",
                             .timeout = std::chrono::seconds(30),
                             .progress = {}});
    if (!answer) return fail(std::move(answer.error()));
    // Must come before the range test: 204 lies within 200 to 299, and its empty body would
    // otherwise go to `read_manifest` as if it were a manifest.
    if (answer->status == 204) return std::optional<UpdateRecord>();
    if (answer->status < 200 || answer->status > 299) {
        return fail("Could not fetch a valid release JSON from the remote");
    }
    return read_manifest(answer->body, *current, platform_keys(platform));
}

// The handler holds both the timer and the record, which keeps them alive while the wait is
// pending. The next wait is armed only after `update_check` returns, so the loop never overlaps
// its own checks.
void arm_loop(const std::shared_ptr<Updates>& updates, std::chrono::milliseconds wait, bool first) {
    auto timer = std::make_shared<asio::steady_timer>(updates->io, wait);
    timer->async_wait([updates, timer, first](std::error_code error) {
        // A cancelled wait arrives here as an error; returning without arming again ends the loop.
        if (error) return;
        // The request waits on a thread of its own, never on the runtime's workers.
        start_update_task(updates, [updates, first] {
            update_check(*updates, first, false);
            arm_loop(updates, updates->config.period, false);
        });
    });
}

}  // namespace

void update_check(Updates& updates, bool at_start, bool interactive) {
    if (!updates.endpoint) {
        if (interactive)
            update_dialog(updates, "Updates are not checked in a development build.", DialogKind::information);
        return;
    }
    const Endpoint endpoint = *updates.endpoint;
    // During an install the check stops before any status is pushed, and `pending` stays as it is.
    if (update_status(updates).installing) return;

    // The three branches below all fall through to `check_ended`, which closes what this status
    // opens. A new branch must not return early.
    push_update_status(updates, check_started());
    auto outcome = ask_manifest(endpoint);
    if (!outcome) {
        const std::string text = outcome.error().chain();
        check_log()->warn("the update check: {}", text);
        // `pending` is left alone on failure, so an update found by an earlier check can still be
        // installed.
        push_update_status(updates, check_failed(text));
        if (interactive) update_dialog(updates, "The update could not be checked: " + text, DialogKind::warning);
    } else if (std::optional<UpdateRecord>& found = *outcome; !found) {
        {
            // The lock covers only the reset and is released before the status is pushed.
            auto held = updates.pending_lock.lock();
            updates.pending.reset();
        }
        push_update_status(updates, no_update());
        if (interactive) {
            update_dialog(updates, fmt::format("{} {} is the newest version.", kDisplayName, app_version()),
                          DialogKind::information);
        }
    } else {
        // Copied first, because `found` is moved into `pending` before the status below needs the
        // summary.
        UpdateSummary summary = found->summary;
        check_log()->info("an update is out version={}", summary.version);
        {
            auto held = updates.pending_lock.lock();
            updates.pending = std::move(found);
        }
        // The page offers the update itself: no dialog.
        push_update_status(updates, update_found(std::move(summary), at_start));
    }
    push_update_status(updates, check_ended(utc_now()));
}

void update_check_task(const std::shared_ptr<Updates>& updates) {
    start_update_task(updates, [updates] { update_check(*updates, false, true); });
}

void update_loop(const std::shared_ptr<Updates>& updates) { arm_loop(updates, updates->config.first_check, true); }

std::shared_ptr<Updates> updates_start(asio::io_context& io, UpdaterConfig config, std::string_view channel,
                                       std::string_view update_url) {
    const std::string address = manifest_address(channel, update_url);
    std::optional<Endpoint> endpoint;
    if (auto parsed = parse_endpoint(address)) {
        endpoint = std::move(*parsed);
    } else {
        // A bad address does not stop the start: the record is built without an endpoint, no loop
        // runs, and a check from the menu shows a dialog instead.
        check_log()->warn("the update address {}: {}", address, parsed.error().chain());
    }
    UpdateStatus start;
    start.current = app_version();
    start.channel = std::string(channel);
    auto updates = std::make_shared<Updates>(io, std::move(config), std::move(endpoint), std::move(start));
    // `config` and `endpoint` have been moved into the record, so they are read from there. The
    // URL is logged with its placeholders unexpanded, since each check expands them itself.
    if (const auto& parsed = updates->endpoint) {
        check_log()->info("updates checked at start and every {} h url={}",
                          std::chrono::duration_cast<std::chrono::hours>(updates->config.period).count(), parsed->url);
        update_loop(updates);
    }
    return updates;
}

}  // namespace mrv::app
