#pragma once
// The shell's one way to tell the page something: a script run in the main window, mostly a DOM
// event `mrv:app` with a detail.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/main_window.hpp"

namespace mrv::app {

// Reloads the document (and runs the start-of-document script again).
inline constexpr std::string_view kReloadScript = "location.reload()";

// The event script with the detail text put in verbatim.
std::string page_event_script(std::string_view detail);
// "{ open: 'help' }" for a menu id.
std::string open_event_script(std::string_view id);
// "{ run: 'export-routes' }" for a job.
std::string run_event_script(std::string_view job);
// "{ update: <compact JSON> }", or `null` in place of a status that cannot be written as JSON.
std::string update_event_script(const nlohmann::ordered_json& status);

// Hands the script to the window and returns at once. With no window, or when the web view does
// not take it, a warning is logged and the notice is lost.
void push_to_page(const WindowSlot& window, std::string script);

}  // namespace mrv::app
