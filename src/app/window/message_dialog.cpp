/*
 * Builds a GTK message dialog and shows it without a nested loop, so the caller goes on while the
 * main loop delivers the response that destroys it.
 */
#include "app/window/message_dialog.hpp"

#include <gtk/gtk.h>

namespace mrv::app {

void show_message_dialog(const std::string& title, const std::string& text, NoticeKind kind) {
    // Passing the text through "%s" keeps its percent signs literal.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
                                               kind == NoticeKind::warning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

}  // namespace mrv::app
