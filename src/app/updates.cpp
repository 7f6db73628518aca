#include "app/updates.hpp"

#include <curl/curl.h>

#include <thread>
#include <utility>

#include "app/app_identity.hpp"
#include "app/page_events.hpp"
#include "app/window/message_dialog.hpp"
#include "base/log.hpp"

namespace mrv::app {
namespace {

std::shared_ptr<spdlog::logger> update_log() { return logger("mrv_app_lib::update"); }

}  // namespace

Result<Endpoint> parse_endpoint(std::string_view text) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url) return fail("out of memory");
    const std::string given(text);
    // Any scheme parses here; the check itself refuses all but https.
    if (auto code = curl_url_set(url.get(), CURLUPART_URL, given.c_str(), CURLU_NON_SUPPORT_SCHEME);
        code != CURLUE_OK) {
        return fail("{}", curl_url_strerror(code));
    }
    char* scheme = nullptr;
    if (auto code = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0); code != CURLUE_OK) {
        return fail("{}", curl_url_strerror(code));
    }
    Endpoint endpoint{.url = given, .scheme = scheme};
    curl_free(scheme);
    return endpoint;
}

UpdateStatus update_status(Updates& updates) {
    auto held = updates.status_lock.lock();
    return updates.cell.status;
}

void push_update_status(Updates& updates, const UpdateChange& change) {
    // Posted under the lock: two checks ending together must reach the page in the order they
    // changed the status, or it is left showing an older one ("checking" after both ended). A post
    // only queues the script for the window's thread.
    auto held = updates.status_lock.lock();
    change(updates.cell);
    if (updates.config.window_coming && !updates.window.get()) {
        updates.unsent = true;
        return;
    }
    push_to_page(updates.window, update_event_script(update_status_json(updates.cell.status)));
}

void attach_update_window(Updates& updates, std::shared_ptr<MainWindow> window) {
    // Under the status lock, so that a status is either sent by its change or here, never lost.
    auto held = updates.status_lock.lock();
    updates.window.set(std::move(window));
    if (!std::exchange(updates.unsent, false)) return;
    push_to_page(updates.window, update_event_script(update_status_json(updates.cell.status)));
}

void update_dialog(Updates& updates, std::string_view text, DialogKind kind) {
    update_log()->info("dialog \"Updates\" ({}): {}", kind == DialogKind::warning ? "warning" : "information", text);
    if (updates.dialog) {
        updates.dialog(text, kind);
        return;
    }
    auto window = updates.window.get();
    if (!window) return;
    window->post([text = std::string(text), kind](MainWindow&) {
        show_message_dialog("Updates", text,
                            kind == DialogKind::warning ? NoticeKind::warning : NoticeKind::information);
    });
}

void start_update_task(const std::shared_ptr<Updates>& updates, std::function<void()> task) {
    {
        std::lock_guard held(updates->tasks_mutex);
        ++updates->tasks;
    }
    std::thread([updates, task = std::move(task)] {
        task();
        std::lock_guard held(updates->tasks_mutex);
        --updates->tasks;
        updates->tasks_done.notify_all();
    }).detach();
}

void wait_for_update_tasks(Updates& updates) {
    std::unique_lock held(updates.tasks_mutex);
    updates.tasks_done.wait(held, [&] { return updates.tasks == 0; });
}

}  // namespace mrv::app
