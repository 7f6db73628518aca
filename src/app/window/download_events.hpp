#pragma once
// The web context's download signals, handed to on_download.
#include <webkit2/webkit2.h>

namespace mrv::app {

void watch_downloads(WebKitWebContext* context);

}  // namespace mrv::app
