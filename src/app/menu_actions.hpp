#pragma once
// The app menu's entries that need the shell: notices to the page, the about box, the maker's
// pages, the log on the clipboard, a problem report by mail, the folders, the update check.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.hpp"

namespace mrv::app {

// Starts the entry's action and returns at once (dialogs are not waited for); false when the id
// is no entry (ids compare exactly).
bool menu_action(AppState& app, std::string_view id);

// "Marovane 1.3.2 on linux x86_64": the program, its version, the system and the processor.
std::string who_text();

// The mailto: link of a problem report; `copied` is the number of log lines on the clipboard.
std::string problem_mail_link(std::optional<std::size_t> copied);

// Opens an address with the system's default handler, from any thread; a failure is logged.
void open_url(std::string url);
// Shows a folder in the system's file manager, from any thread; a failure is logged.
void open_folder(const std::filesystem::path& dir);

}  // namespace mrv::app
