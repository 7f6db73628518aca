/*
 * Opens the program's GTK window with a WebKit view on the page served at the loopback address.
 * open_main_window prepares GTK and calls open, which connects the signal handlers and then loads
 * the page. From there signals keep the state: window changes set the fullscreen flag, destruction
 * clears the pointers the other methods test, and the end of the page's process leads to a limited
 * number of reloads. GTK calls belong on the main context's thread, which post reaches.
 */
#include "app/window/gtk_main_window.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/app_identity.hpp"
#include "app/window/default_icon.hpp"
#include "app/window/download_events.hpp"
#include "app/window/main_context.hpp"
#include "base/log.hpp"

namespace mrv::app {
namespace {

// Handed to a C function through data(), so it must remain a whole literal with its closing NUL.
constexpr std::string_view kAppScript = "window.__MRV_APP__ = true;";
constexpr int kWidth = 1440;
constexpr int kHeight = 900;
constexpr int kMinWidth = 360;
constexpr int kMinHeight = 480;
// A page whose process keeps ending is not loaded again without end: after this many ends within
// the span below the window is left as it stands, and the log says why.
constexpr int kMaxReloads = 3;
constexpr std::chrono::seconds kReloadSpan{60};

std::shared_ptr<spdlog::logger> window_log() { return logger("mrv_app_lib"); }

// A variable that is set but empty counts as not set.
bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Takes over the error: the message is copied into the string before the error is freed.
std::string error_text(GError* error) {
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

// A failed launch is only logged. The caller has no result to act on and stops the navigation in
// either case.
void open_in_browser(const char* uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
        window_log()->warn("cannot open {} in the browser: {}", uri, error_text(error));
    }
}

// `window_` and `view_` are set by open and null again once the window is destroyed; each method
// that needs one tests it first. Signal handlers and posted calls hold a plain `this`, so the
// object must outlive them.
class GtkMainWindow final : public MainWindow {
public:
    GtkMainWindow(std::string origin, std::function<void()> closed)
        : origin_(std::move(origin)), closed_(std::move(closed)) {}

    Result<void> open(const WindowOptions& options);

    void post(std::move_only_function<void(MainWindow&)> call) override {
        // The window outlives every call: it is never destroyed before the process ends.
        run_on_main_context([this, call = std::move(call)]() mutable { call(*this); });
    }

    bool is_maximised() override { return window_ && gtk_window_is_maximized(window_); }

    // Success means that the request was made; the window manager carries it out later, or may
    // decline it.
    Result<void> maximise() override {
        if (!window_) return fail("the window is closed");
        gtk_window_maximize(window_);
        return {};
    }

    Result<void> restore() override {
        if (!window_) return fail("the window is closed");
        gtk_window_unmaximize(window_);
        return {};
    }

    Result<void> begin_drag() override;

    bool is_active() override { return window_ && gtk_window_is_active(window_); }

    Result<void> set_urgent(bool urgent) override {
        if (!window_) return fail("the window is closed");
        gtk_window_set_urgency_hint(window_, urgent ? TRUE : FALSE);
        return {};
    }

    void evaluate(const std::string& script, std::move_only_function<void(Result<std::string>)> done) override;

    [[nodiscard]] bool is_fullscreen() const override { return fullscreen_.load(); }

private:
    static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static void on_page_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
    [[nodiscard]] bool own_page(std::string_view uri) const {
        return uri.starts_with(origin_) && (uri.size() == origin_.size() || uri[origin_.size()] == '/');
    }

    std::string origin_;  // "http://127.0.0.1:PORT"
    std::function<void()> closed_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    // Written by on_state; being atomic, it can be read from other threads without a call into
    // GTK.
    std::atomic<bool> fullscreen_ = false;
    // When the current run of reloads began; it has no meaning while `reloads_` is 0.
    std::chrono::steady_clock::time_point reloads_since_{};
    int reloads_ = 0;
};

gboolean GtkMainWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    // The event carries the complete new state, so this one line both sets and clears the flag.
    // Returning FALSE lets other handlers see the event.
    static_cast<GtkMainWindow*>(self)->fullscreen_.store((event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
    return FALSE;
}

void GtkMainWindow::on_destroy(GtkWidget*, gpointer self) {
    auto* window = static_cast<GtkMainWindow*>(self);
    // Cleared before the callback runs, so whatever it calls on this object already finds the
    // window closed.
    window->window_ = nullptr;
    window->view_ = nullptr;
    if (window->closed_) window->closed_();
}

// Pages of other sites, and new windows, open in the user's browser, never in this window.
gboolean GtkMainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                         gpointer self) {
    // Other decisions, such as those about a response, get WebKit's default handling through
    // FALSE.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    // Both types that get this far come as navigation policy decisions, so the cast holds for
    // either.
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr) return FALSE;
    // A new-window request skips this block, so it goes to the browser even when it is for one of
    // the program's own pages.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        // A frame's own loads (an embedded panel) are not the user leaving the page: only a link
        // followed or a form sent takes the window elsewhere.
        const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
        const bool leaving =
            kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED;
        if (!leaving || static_cast<GtkMainWindow*>(self)->own_page(uri)) return FALSE;
    }
    open_in_browser(uri);
    // Stops the load in this view; TRUE then tells WebKit that the decision has been made.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

std::string_view end_reason(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "went past its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was ended by the program";
    }
    // Reached for a reason that the cases above do not name, such as one added by another WebKit
    // release.
    return "ended";
}

// A page process that crashes leaves a blank window that answers nothing: the page is loaded
// again (its address keeps the map's view), as a browser's tab would be.
void GtkMainWindow::on_page_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                          gpointer self) {
    auto* window = static_cast<GtkMainWindow*>(self);
    window_log()->error("the page's process {}", end_reason(reason));
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    const auto now = std::chrono::steady_clock::now();
    // Ends at 0, 10 and 20 s are each followed by a reload and bring the count to 3; a fourth at
    // 30 s finds the limit reached. An end more than 60 s after the first starts a new span with
    // the count at 0.
    if (window->reloads_ == 0 || now - window->reloads_since_ > kReloadSpan) {
        window->reloads_since_ = now;
        window->reloads_ = 0;
    }
    if (window->reloads_ == kMaxReloads) {
        // The count is one above the limit because it includes this end, which gets no reload.
        window_log()->error("the page's process ended {} times within {} s: the page is not loaded again",
                            kMaxReloads + 1, kReloadSpan.count());
        return;
    }
    ++window->reloads_;
    window_log()->info("loading the page again");
    webkit_web_view_reload(view);
}

Result<void> GtkMainWindow::open(const WindowOptions& options) {
    std::error_code ec;
    // An existing directory is no error here; `ec` is set only when the directory cannot be made
    // or looked at.
    std::filesystem::create_directories(options.website_data, ec);
    if (ec) return fail("creating {}: {}", options.website_data.string(), ec.message());
    const std::string data = options.website_data.string();
    const std::string cache = (options.website_data / "cache").string();
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                        "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    // The context holds its own reference to the manager, so the one made here can go.
    g_object_unref(manager);
    watch_downloads(context);

    // No script message handler is registered: nothing native can be called from the page.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Injected at document start, so the flag is set before the page's own scripts run, and only
    // in the top frame, so embedded pages do not get it.
    WebKitUserScript* script = webkit_user_script_new(kAppScript.data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    // The view keeps its own references to both objects.
    g_object_unref(content);
    g_object_unref(context);
    if (view == nullptr) return fail("the web view could not be made");
    view_ = WEBKIT_WEB_VIEW(view);
    // No failing return follows the first handler that is given `this`, so an object dropped after
    // a failed open has left no pointer behind. The handlers are also in place before the first
    // load.
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_page_process_ended), this);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    window_ = GTK_WINDOW(window);
    gtk_window_set_title(window_, std::string(kDisplayName).c_str());
    gtk_window_set_default_size(window_, kWidth, kHeight);
    GdkGeometry hints{};
    hints.min_width = kMinWidth;
    hints.min_height = kMinHeight;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    // The container takes over the view, which is then destroyed along with the window; that is
    // why on_destroy clears both pointers.
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), this);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);

    const std::string address = origin_ + "/";
    webkit_web_view_load_uri(view_, address.c_str());
    gtk_widget_show_all(window);
    return {};
}

Result<void> GtkMainWindow::begin_drag() {
    if (!window_) return fail("the window is closed");
    // A null at one step carries through to `pointer`, so a single test covers a missing display,
    // seat or device.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return fail("the window system offers no pointer to drag the window with");
    // The move works on the underlying GDK window, which exists only once the widget is realized.
    if (!gtk_widget_get_realized(GTK_WIDGET(window_))) return fail("the window is not shown");
    gint x = 0;
    gint y = 0;
    // There is no GDK event to take the details from, so the drag starts at the pointer's present
    // place on the screen, as if from the primary button, with GDK_CURRENT_TIME in place of an
    // event time.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
    return {};
}

struct Evaluation {
    std::move_only_function<void(Result<std::string>)> done;
};

void evaluated(GObject* view, GAsyncResult* result, gpointer data) {
    // Allocated in evaluate and owned here, so it is freed on the failing path as well as on the
    // good one.
    std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value) return evaluation->done(fail("{}", error_text(error)));
    // The result is converted as JavaScript's String() would: the number 3 arrives as "3", and
    // undefined as "undefined".
    char* text = jsc_value_to_string(value);
    std::string answer = text ? text : "";
    g_free(text);
    g_object_unref(value);
    evaluation->done(std::move(answer));
}

void GtkMainWindow::evaluate(const std::string& script, std::move_only_function<void(Result<std::string>)> done) {
    // With the window closed, `done` is called before evaluate returns; otherwise `evaluated`
    // calls it later from the main loop.
    if (!view_) return done(fail("the window is closed"));
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, evaluated, new Evaluation{std::move(done)});
}

}  // namespace

// Looks only at the environment and opens nothing; whether the display really works shows in
// open_main_window.
bool has_display() { return named("DISPLAY") || named("WAYLAND_DISPLAY"); }

Result<std::shared_ptr<MainWindow>> open_main_window(const WindowOptions& options) {
    // Must come before the other GTK calls. Unlike gtk_init, it reports a display that cannot be
    // opened instead of ending the process.
    if (!gtk_init_check(nullptr, nullptr)) return fail("the display cannot be opened");
    GdkPixbuf* icon = default_icon();
    gtk_window_set_default_icon(icon);
    // GTK keeps its own reference to the default icon, so the one that default_icon returned is
    // given up here.
    g_object_unref(icon);
    auto window = std::make_shared<GtkMainWindow>(fmt::format("http://127.0.0.1:{}", options.port), options.closed);
    if (auto opened = window->open(options); !opened) return fail(std::move(opened.error()));
    return window;
}

}  // namespace mrv::app
