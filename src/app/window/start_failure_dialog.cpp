#include "app/window/start_failure_dialog.hpp"

#include <gtk/gtk.h>

namespace mrv::app {
namespace {

gboolean close_dialog(gpointer dialog) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    return G_SOURCE_REMOVE;
}

}  // namespace

bool show_start_failure(const std::string& text, std::chrono::seconds limit) {
    if (!gtk_init_check(nullptr, nullptr)) return false;
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), kStartFailureTitle);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    // The text can be selected and copied into a message to someone who can help.
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* at = labels; at != nullptr; at = at->next) {
        if (GTK_IS_LABEL(at->data)) gtk_label_set_selectable(GTK_LABEL(at->data), TRUE);
    }
    g_list_free(labels);
    const guint timer = g_timeout_add_seconds(static_cast<guint>(limit.count()), close_dialog, dialog);
    gtk_dialog_run(GTK_DIALOG(dialog));
    // The timer is gone once it has closed the dialog; otherwise it goes now.
    if (GSource* source = g_main_context_find_source_by_id(nullptr, timer)) g_source_destroy(source);
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    return true;
}

}  // namespace mrv::app
