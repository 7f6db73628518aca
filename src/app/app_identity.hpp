#pragma once
// Who the program is: its display name, its identifier (which names the per-user folders) and
// its version text.
#include <string>
#include <string_view>

namespace mrv::app {

// The name the user sees: window title, start-up report, the log's start line.
inline constexpr std::string_view kDisplayName = "Marovane";
// Names the configuration, data and log folders.
inline constexpr std::string_view kIdentifier = "com.marovane.marovane";

// The version this build carries (the project's version).
std::string_view built_version();

// Sets the process's version text once; a second call keeps the first value.
void set_app_version(std::string_view version);
// The version text set at start, or the built one before that.
std::string app_version();

}  // namespace mrv::app
