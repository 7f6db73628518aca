/*
 * Writes one info line when a download is requested and one when it ends; an unknown path is
 * logged as an empty string.
 */
#include "app/download_log.hpp"

#include "base/log.hpp"

namespace mrv::app {

bool on_download(const DownloadRequested& event) {
    logger("mrv_app_lib")->info("download url={} to={}", event.url, event.to);
    return true;
}

bool on_download(const DownloadEnded& event) {
    logger("mrv_app_lib")
        ->info("download done url={} path={} success={}", event.url, event.path.value_or(""), event.success);
    return true;
}

}  // namespace mrv::app
