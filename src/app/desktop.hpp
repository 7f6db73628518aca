#pragma once
// What the shell asks of the desktop: message dialogs, the clipboard, the system's opener, the
// save dialog and notifications. Each call runs on the thread that owns the window (GLib's main
// context) only; callers reach it with run_on_main_context. Nothing here names GTK.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace mrv::app {

enum class MessageKind : std::uint8_t { information, warning, error };

// A message dialog with one OK button, without a parent and not modal; returns at once and the
// dialog closes itself when answered.
void show_message(std::string_view title, MessageKind kind, std::string_view text);

// Puts the text on the clipboard as plain text and hands it to a clipboard manager where one
// runs, so that it outlives the program.
Result<void> copy_to_clipboard(const std::string& text);

// Opens an address (https:, mailto:, file:) with the system's default handler.
Result<void> open_uri(const std::string& uri);

// The save dialog: titled "Save", in the Downloads folder, proposing `name`, with one filter when
// the name has an extension, confirming an overwrite. `answer` gets the location chosen (an
// address, file: for a local file), or none when the user cancelled.
struct SaveQuestion {
    std::string name;
    std::optional<std::string> extension;  // "gpx": the filter GPX
};
void ask_save_location(SaveQuestion question, std::move_only_function<void(std::optional<std::string>)> answer);

// A desktop notification.
Result<void> notify_desktop(const std::string& title, const std::string& body);

}  // namespace mrv::app
