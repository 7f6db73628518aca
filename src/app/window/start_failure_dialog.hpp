#pragma once
// The start-up failure shown to a person at a display: a plain message dialog, so that a start
// from a desktop menu (whose standard error nobody reads) does not end in silence.
#include <chrono>
#include <string>

namespace mrv::app {

inline constexpr const char* kStartFailureTitle = "Marovane cannot start";

// Shows the text in a message dialog titled "Marovane cannot start" until it is closed, or for
// `limit` at most; false when GTK cannot open the display. On the main thread, before any loop runs.
bool show_start_failure(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace mrv::app
