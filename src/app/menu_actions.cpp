/*
 * Turns a menu entry's id into its action: a script pushed to the page, an address or folder
 * opened, a dialog, or the log put on the clipboard. Work that touches the desktop is queued on
 * the main context, while the log is read before that, on the caller's thread. The queued closures
 * own copies of what they need and never hold the AppState, so they may run after the call has
 * returned. Without a window the program counts as headless, and dialogs go to the log instead.
 * Failures met in a closure are logged, as no caller is left to receive them.
 */
#include "app/menu_actions.hpp"

#include <sys/utsname.h>

#include <array>
#include <memory>
#include <utility>

#include <glib.h>

#include "app/app_identity.hpp"
#include "app/desktop.hpp"
#include "app/log_tail.hpp"
#include "app/maker.hpp"
#include "app/menu_update_check.hpp"
#include "app/page_events.hpp"
#include "app/percent_encoding.hpp"
#include "app/window/main_context.hpp"
#include "base/log.hpp"

namespace mrv::app {
namespace {

std::shared_ptr<spdlog::logger> menu_log() { return logger("mrv_app_lib::actions"); }

constexpr std::string_view kCopyTitle = "Copy the log";

// A failed uname gives "unknown", so the texts built from this need no error path.
std::string machine_name() {
    struct utsname names {};
    if (::uname(&names) != 0) return "unknown";
    return names.machine;
}

// Runs on the main context. Headless, a dialog is only logged.
void dialog(bool headless, std::string_view title, MessageKind kind, std::string_view text) {
    if (headless) {
        menu_log()->info("dialog \"{}\": {}", title, text);
        return;
    }
    show_message(title, kind, text);
}

// The log's tail with its header, on the clipboard; the number of lines copied, or why not.
using Tail = Result<std::optional<LogTail>>;

// Headless, this fails before the clipboard is touched, and the callers handle it like any other
// refusal of the clipboard.
Result<void> copy_text(bool headless, const std::string& text) {
    if (headless) return fail("no display");
    return copy_to_clipboard(text);
}

std::string clipboard_text(const LogTail& tail) {
    return fmt::format("{}, the log's last {} lines\n{}", who_text(), tail.lines, tail.text);
}

// Each outcome ends in exactly one dialog: log unreadable, log empty, clipboard refused, or lines
// copied. Whether the program is headless is settled here, so a window opened before the closure
// runs makes no difference to it.
void copy_log(AppState& app) {
    // Behind a shared pointer, copies of the closure share one tail instead of copying up to
    // kLogTailLines lines.
    auto tail = std::make_shared<Tail>(log_tail(app.log_dir));
    const bool headless = !app.window.get();
    run_on_main_context([tail, headless] {
        if (!*tail) {
            const std::string error = tail->error().chain();
            menu_log()->warn("reading the log: {}", error);
            return dialog(headless, kCopyTitle, MessageKind::error,
                          fmt::format("The log could not be read: {}", error));
        }
        if (!**tail) return dialog(headless, kCopyTitle, MessageKind::warning, "The log is empty.");
        // The three stars go through the shared pointer, the Result and the optional; the last two
        // were checked above, and that order must stay.
        const LogTail& lines = ***tail;
        if (auto copied = copy_text(headless, clipboard_text(lines)); !copied) {
            const std::string error = copied.error().chain();
            menu_log()->warn("the clipboard: {}", error);
            return dialog(headless, kCopyTitle, MessageKind::error,
                          fmt::format("The clipboard refused the log: {}", error));
        }
        dialog(headless, kCopyTitle, MessageKind::information,
               fmt::format("The log's last {} lines are on the clipboard: paste them into your message.", lines.lines));
    });
}

// The log is an extra here: if it cannot be read, is empty or is refused by the clipboard, the
// mail is still opened and the dialog still shown.
void report_problem(AppState& app) {
    auto tail = std::make_shared<Tail>(log_tail(app.log_dir));
    const bool headless = !app.window.get();
    run_on_main_context([tail, headless] {
        // Set only once the clipboard has taken the text, so neither the mail nor the dialog
        // speaks of lines that are not there.
        std::optional<std::size_t> copied;
        if (!*tail) {
            menu_log()->warn("reading the log: {}", tail->error().chain());
        } else if (*tail && **tail) {
            if (auto done = copy_text(headless, clipboard_text(***tail)); done) {
                copied = (**tail)->lines;
            } else {
                menu_log()->warn("the clipboard: {}", done.error().chain());
            }
        }
        // This comes after the copying because the mail's body states how many lines were copied.
        // A failure does not end the action: the dialog below gives the address to write to by
        // hand.
        if (auto opened = open_uri(problem_mail_link(copied)); !opened) {
            menu_log()->warn("opening the mail: {}", opened.error().chain());
        }
        const std::string extra =
            copied ? fmt::format(" The log's last {} lines are on the clipboard: paste them into it.", *copied) : "";
        dialog(headless, "Report a problem", MessageKind::information,
               fmt::format("A mail to {} opens in your mail app: say what happened and what you expected.{} If no "
                           "mail opens, write to that address from your own mail.",
                           kMakerContact, extra));
    });
}

void about(AppState& app) {
    const bool headless = !app.window.get();
    std::string text = fmt::format("Version {}\n\n{}\n\n{}", app_version(), kDataCredits, kMakerNotice);
    run_on_main_context(
        [headless, text = std::move(text)] { dialog(headless, kDisplayName, MessageKind::information, text); });
}

}  // namespace

std::string who_text() { return fmt::format("{} {} on linux {}", kDisplayName, app_version(), machine_name()); }

// Subject and body are encoded one by one and the "?", "&" and "=" between them are not, so
// spaces, line feeds or an "&" inside a text cannot break up the link. With 120 lines copied, the
// body asks for "The log's last 120 lines" to be pasted; without a count that sentence is left
// out.
std::string problem_mail_link(std::optional<std::size_t> copied) {
    const std::string who = who_text();
    const std::string body =
        copied ? fmt::format(
                     "What happened, and what you expected:\n\n\n\n{}. The log's last {} lines are on the "
                     "clipboard: paste them here.\n",
                     who, *copied)
               : fmt::format("What happened, and what you expected:\n\n\n\n{}.\n", who);
    return fmt::format("mailto:{}?subject={}&body={}", kMakerContact, percent_encode("A problem with " + who),
                       percent_encode(body));
}

// Taken by value and moved into the closure, as the caller's string may be gone when the closure
// runs.
void open_url(std::string url) {
    run_on_main_context([url = std::move(url)] {
        if (auto opened = open_uri(url); !opened) menu_log()->warn("opening {}: {}", url, opened.error().chain());
    });
}

void open_folder(const std::filesystem::path& dir) {
    // A folder path is handed over as a file: address; characters that are no text are replaced.
    gchar* uri = g_filename_to_uri(dir.c_str(), nullptr, nullptr);
    // GLib gives null for a path it cannot convert, such as a relative one; the plain path is then
    // used unescaped. The string is a copy, so `uri` can be freed right after, and g_free accepts
    // null.
    std::string address = uri != nullptr ? uri : "file://" + dir.string();
    g_free(uri);
    // The log shows the folder's plain path, not the escaped address.
    run_on_main_context([address = std::move(address), shown = dir.string()] {
        if (auto opened = open_uri(address); !opened) {
            menu_log()->warn("opening {}: {}", shown, opened.error().chain());
        }
    });
}

// True means only that the id is known: a page script or a queued action may still fail later, and
// that is not reported here.
bool menu_action(AppState& app, std::string_view id) {
    // These ids are passed on to the page as they are, so a new entry that the page opens itself
    // needs only its id in this list. The others each need a branch below.
    static constexpr std::array kPageOpens{std::string_view("help"), std::string_view("beer"),
                                           std::string_view("settings"), std::string_view("downloads"),
                                           std::string_view("acknowledgements")};
    for (const std::string_view page : kPageOpens) {
        if (id == page) {
            push_to_page(app.window, open_event_script(id));
            return true;
        }
    }
    if (id == "export-routes") push_to_page(app.window, run_event_script("export-routes"));
    else if (id == "reload") push_to_page(app.window, std::string(kReloadScript));
    else if (id == "about") about(app);
    else if (id == "support") open_url(std::string(kMakerSupportPage));
    else if (id == "privacy") open_url(std::string(kMakerPrivacyPage));
    else if (id == "feedback") open_url(std::string(kMakerFeedbackPage));
    else if (id == "chrome-store") open_url(std::string(kExtensionStorePage));
    else if (id == "copy-log") copy_log(app);
    else if (id == "report-problem") report_problem(app);
    else if (id == "log-folder") open_folder(app.log_dir);
    else if (id == "data-folder") open_folder(app.data_dir);
    else if (id == "check-updates") check_updates_from_menu(app);
    else return false;
    return true;
}

}  // namespace mrv::app
