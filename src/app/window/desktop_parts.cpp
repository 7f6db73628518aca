// The desktop's parts on GTK 3, GIO and libnotify.
#include <gtk/gtk.h>
#include <libnotify/notify.h>

#include <memory>
#include <string>
#include <utility>

#include "app/app_identity.hpp"
#include "app/desktop.hpp"

namespace mrv::app {
namespace {

// Takes over the error and frees it, so the caller must not use it afterwards. A null error gives
// the text "failed".
Error from_gerror(GError* error) {
    Error out(error != nullptr ? error->message : "failed");
    if (error != nullptr) g_error_free(error);
    return out;
}

GtkMessageType message_type(MessageKind kind) {
    switch (kind) {
        case MessageKind::warning: return GTK_MESSAGE_WARNING;
        case MessageKind::error: return GTK_MESSAGE_ERROR;
        case MessageKind::information: break;
    }
    return GTK_MESSAGE_INFO;
}

using SaveAnswer = std::move_only_function<void(std::optional<std::string>)>;

void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    // `data` is the answer that ask_save_location put on the heap; owning it here frees it once it
    // has been called.
    std::unique_ptr<SaveAnswer> answer(static_cast<SaveAnswer*>(data));
    // Stays empty when the user cancels or the chooser yields no URI, and the answer is called in
    // those cases too.
    std::optional<std::string> location;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* uri = gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog))) {
            location = uri;
            g_free(uri);
        }
    }
    // Drops the reference held since the dialog was made. It must come after the URI has been read
    // from the dialog.
    g_object_unref(dialog);
    (*answer)(std::move(location));
}

}  // namespace

void show_message(std::string_view title, MessageKind kind, std::string_view text) {
    // The text goes in through "%s", so percent signs in it are shown as they are and not taken as
    // a format.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, static_cast<GtkDialogFlags>(0), message_type(kind),
                                               GTK_BUTTONS_OK, "%s", std::string(text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(title).c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    // The dialog is not waited for: show_message returns once it is shown, and whichever response
    // comes destroys it.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

Result<void> copy_to_clipboard(const std::string& text) {
    // gtk_clipboard_get works on the default display, so there must be one before it is called.
    if (gdk_display_get_default() == nullptr) return fail("no display");
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (clipboard == nullptr) return fail("no clipboard");
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    // Asks for the text to be kept by the desktop's clipboard manager, so that it can still be
    // pasted after this program has ended.
    gtk_clipboard_store(clipboard);
    return {};
}

Result<void> open_uri(const std::string& uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return fail(from_gerror(error));
    return {};
}

void ask_save_location(SaveQuestion question, SaveAnswer answer) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new("Save", nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (const gchar* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) {
        gtk_file_chooser_set_current_folder(chooser, downloads);
    }
    gtk_file_chooser_set_current_name(chooser, question.name.c_str());
    // For the extension "gpx" the filter is named "GPX" and matches "*.gpx"; without an extension
    // the chooser gets no filter.
    if (question.extension) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gchar* upper = g_ascii_strup(question.extension->c_str(), -1);
        gtk_file_filter_set_name(filter, upper);
        g_free(upper);
        gtk_file_filter_add_pattern(filter, ("*." + *question.extension).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
    // A signal carries a single pointer, so the move-only answer goes to the heap and
    // on_save_response takes it back. The handler is connected before the dialog is shown.
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), new SaveAnswer(std::move(answer)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

Result<void> notify_desktop(const std::string& title, const std::string& body) {
    // libnotify is initialised by the first notification that needs it; later calls find it ready
    // and skip this.
    if (!notify_is_initted() && !notify_init(std::string(kDisplayName).c_str())) {
        return fail("the notification service cannot be reached");
    }
    NotifyNotification* notification = notify_notification_new(title.c_str(), body.c_str(), nullptr);
    GError* error = nullptr;
    const gboolean shown = notify_notification_show(notification, &error);
    // Released before the outcome is looked at, so both returns below leave nothing behind;
    // from_gerror frees the error.
    g_object_unref(notification);
    if (!shown) return fail(from_gerror(error));
    return {};
}

}  // namespace mrv::app
