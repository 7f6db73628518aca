#pragma once
// The sites that may call the routes the browser extension uses: the game's own web origins (its
// page posts through the extension's script in the game's tab), any browser-extension origin
// (the extension's background), and the origins the settings add. Every other site is refused,
// so that a page the player happens to visit can neither read the boat nor move it.
#include <string>
#include <string_view>
#include <vector>

namespace mrv::http {

// The game's web origins, the one list every check starts from.
inline constexpr std::string_view kGameWebOrigins[] = {
    "https://www.virtualregatta.com",
    "https://virtualregatta.com",
};

class GameOrigins {
public:
    // The game's origins and none added.
    GameOrigins() = default;
    // The game's origins and these, each a web origin (`is_web_origin`); others are ignored.
    explicit GameOrigins(const std::vector<std::string>& added);

    // An Origin header's value that may call the extension's routes: one of the list (ASCII case
    // aside) or a Chrome or Firefox extension's origin. "null" never is.
    [[nodiscard]] bool allows(std::string_view origin) const;

private:
    std::vector<std::string> added_;
};

// "http://" or "https://", a host of letters, digits, dots and hyphens, an optional port of 1 to
// 65535, and nothing after: what a browser sends as a site's Origin.
bool is_web_origin(std::string_view text);
// "chrome-extension://" and an id of 32 letters a to p, or "moz-extension://" and a UUID.
bool is_extension_origin(std::string_view text);

}  // namespace mrv::http
