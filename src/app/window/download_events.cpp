/*
 * Reports the downloads of a web context to on_download, once when a destination is being decided
 * and once at the end. watch_downloads hooks the context, and each download that starts then gets
 * its own three handlers. A failure is marked on the download object itself, so no table of
 * running downloads is needed.
 */
#include "app/window/download_events.hpp"

#include <memory>
#include <optional>
#include <string>

#include "app/download_log.hpp"

namespace mrv::app {
namespace {

// Set by the "failed" signal, which comes before "finished".
constexpr const char* kFailedKey = "mrv-failed";

std::string download_url(WebKitDownload* download) {
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    on_download(DownloadRequested{download_url(download), suggested ? suggested : ""});
    // Not handled here: the web view keeps the destination it chose.
    return FALSE;
}

void on_failed(WebKitDownload* download, GError*, gpointer) {
    // Only its being non-null counts: on_finished takes a missing mark as success.
    g_object_set_data(G_OBJECT(download), kFailedKey, GINT_TO_POINTER(1));
}

void on_finished(WebKitDownload* download, gpointer) {
    std::optional<std::string> path;
    if (const char* destination = webkit_download_get_destination(download)) {
        gchar* file = g_filename_from_uri(destination, nullptr, nullptr);
        path = file ? file : destination;
        g_free(file);
    }
    const bool failed = g_object_get_data(G_OBJECT(download), kFailedKey) != nullptr;
    on_download(DownloadEnded{download_url(download), path, !failed});
}

void on_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void watch_downloads(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_started), nullptr);
}

}  // namespace mrv::app
