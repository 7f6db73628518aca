#pragma once
// The update service's one shared record: the manifest's address, what the page is told, the
// update a check found, and how the service reaches the page and the screen.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <asio/io_context.hpp>

#include "app/main_window.hpp"
#include "app/update_manifest.hpp"
#include "app/update_status.hpp"
#include "base/named_lock.hpp"

namespace mrv::app {

// The release public key (packaging/update-key.pub): the Base64 text of its minisign file.
std::string release_public_key();

struct UpdaterConfig {
    std::string public_key = release_public_key();
    // The signature must name the version it was signed for, and it must be the announced one.
    bool require_signed_version = true;
    // Verified packages are kept in its `updates` folder: this build runs no installer.
    std::filesystem::path data_dir;
    std::chrono::milliseconds first_check{std::chrono::seconds(5)};
    std::chrono::milliseconds period{std::chrono::hours(6)};
    // A window is being opened: statuses wait for it instead of being logged as unsent.
    bool window_coming = false;
};

// The manifest's address, once it has parsed as an absolute URL.
struct Endpoint {
    std::string url;
    std::string scheme;
};

enum class DialogKind { information, warning };
// Shows a message dialog titled "Updates"; the call returns at once.
using DialogSink = std::function<void(std::string_view text, DialogKind kind)>;

struct Updates {
    Updates(asio::io_context& context, UpdaterConfig settings, std::optional<Endpoint> address, UpdateStatus start)
        : io(context), config(std::move(settings)), endpoint(std::move(address)) {
        cell.status = std::move(start);
    }

    asio::io_context& io;  // the loop's timers
    const UpdaterConfig config;
    const std::optional<Endpoint> endpoint;
    WindowSlot window;
    DialogSink dialog;  // none: a message dialog on the window, or only the log when headless

    NamedMutex status_lock{"updates lock"};
    StatusCell cell;
    // A status changed while the window was still coming: sent when it comes.
    bool unsent = false;
    NamedMutex pending_lock{"updates lock"};
    std::optional<UpdateRecord> pending;

    // A second install request joins the running download instead of starting another.
    std::atomic<bool> install_running{false};

    // Tasks started on threads of their own, so that a test can wait for them to end.
    std::mutex tasks_mutex;
    std::condition_variable tasks_done;
    int tasks = 0;
};

// Parses the address text as an absolute URL; the parser's text when it does not.
Result<Endpoint> parse_endpoint(std::string_view text);

// A copy of the status, taken under its lock.
UpdateStatus update_status(Updates& updates);

// Applies the change and sends the whole new status to the page, or keeps it for a window that
// is coming.
void push_update_status(Updates& updates, const UpdateChange& change);

// Puts the window in the record's slot and sends it the status if one changed before it came:
// the first check can end while the window is still being opened.
void attach_update_window(Updates& updates, std::shared_ptr<MainWindow> window);

// A message dialog titled "Updates", handed to the window's thread; logged either way.
void update_dialog(Updates& updates, std::string_view text, DialogKind kind);

// Runs `task` on a thread of its own, holding the record until it ends.
void start_update_task(const std::shared_ptr<Updates>& updates, std::function<void()> task);
// Waits until every task started so far has ended (for tests and benchmarks).
void wait_for_update_tasks(Updates& updates);

}  // namespace mrv::app
