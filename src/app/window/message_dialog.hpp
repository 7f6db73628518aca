#pragma once
// A message dialog with one OK button that does not hold anyone up: shown and left to the user.
#include <string>

namespace mrv::app {

enum class NoticeKind { information, warning };

// On the window's thread only; returns at once, the dialog closing itself on OK.
void show_message_dialog(const std::string& title, const std::string& text, NoticeKind kind);

}  // namespace mrv::app
