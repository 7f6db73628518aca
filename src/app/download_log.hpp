#pragma once
// What the main window's web view reports of a download: both ends are logged, and the download
// always goes ahead to the place the web view chose.
#include <optional>
#include <string>

namespace mrv::app {

struct DownloadRequested {
    std::string url;
    std::string to;  // the destination the web view proposes
};

struct DownloadEnded {
    std::string url;
    std::optional<std::string> path;  // the file written, when known
    bool success = false;
};

// Log the event; the answer is true: the download goes ahead.
bool on_download(const DownloadRequested& event);
bool on_download(const DownloadEnded& event);

}  // namespace mrv::app
