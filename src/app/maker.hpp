#pragma once
// The maker's addresses and the texts the menu's dialogs name it with. The addresses are names
// reserved under "marovane.example" until the real ones are chosen, so that nothing is sent to a
// host nobody runs; the page's fallbacks (web/src/shell/shell.ts) use the same.
#include <string_view>

namespace mrv::app {

inline constexpr std::string_view kMakerContact = "support@marovane.example";
inline constexpr std::string_view kMakerSupportPage = "https://marovane.example/support";
inline constexpr std::string_view kMakerPrivacyPage = "https://marovane.example/privacy";
inline constexpr std::string_view kMakerFeedbackPage = "https://marovane.example/feedback";
inline constexpr std::string_view kExtensionStorePage = "https://marovane.example/extension";
inline constexpr std::string_view kMakerNotice = "Made by the Marovane team, marovane.example.";

inline constexpr std::string_view kDataCredits =
    "Weather from NOAA (GFS, AIGFS), ECMWF (IFS and AIFS open data, CC BY 4.0), Environment and Climate Change "
    "Canada (GDPS) and DWD (ICON-EU). Coastlines from OpenStreetMap (ODbL) and GSHHG (LGPL); base map from Natural "
    "Earth.";

}  // namespace mrv::app
