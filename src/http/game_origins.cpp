/*
 * Decides whether an Origin value may call the extension's routes, by its form or by a list.
 * `GameOrigins` filters the added origins through `is_web_origin` once, when built; `allows` then
 * tries the extension forms first and compares with the built-in and added lists.
 */
#include "http/game_origins.hpp"

#include <algorithm>
#include <charconv>

#include "base/ascii_case.hpp"

namespace mrv::http {
namespace {

bool host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool valid_port(std::string_view digits) {
    // The limit of five digits keeps the number small enough for `unsigned`, and a leading zero is
    // refused, so "0443" is no port.
    if (digits.empty() || digits.size() > 5 || digits.front() == '0') return false;
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return ec == std::errc() && end == digits.data() + digits.size() && port >= 1 && port <= 65535;
}

bool chrome_id(std::string_view id) {
    return id.size() == 32 && std::ranges::all_of(id, [](char c) { return c >= 'a' && c <= 'p'; });
}

bool uuid(std::string_view id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        // The dashes split the 36 characters into groups of 8, 4, 4, 4 and 12 hex digits.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != '-' : !hex_digit(id[i])) return false;
    }
    return true;
}

}  // namespace

GameOrigins::GameOrigins(const std::vector<std::string>& added) {
    std::ranges::copy_if(added, std::back_inserter(added_), [](const std::string& o) { return is_web_origin(o); });
}

bool GameOrigins::allows(std::string_view origin) const {
    if (is_extension_origin(origin)) return true;
    const auto same = [origin](std::string_view listed) { return ascii_iequals(listed, origin); };
    return std::ranges::any_of(kGameWebOrigins, same) || std::ranges::any_of(added_, same);
}

bool is_web_origin(std::string_view text) {
    std::string_view rest;
    if (text.starts_with("https://")) {
        rest = text.substr(8);
    } else if (text.starts_with("http://")) {
        rest = text.substr(7);
    } else {
        return false;
    }
    const std::size_t colon = rest.find(':');
    const std::string_view host = rest.substr(0, colon);
    if (host.empty() || host.front() == '.' || host.front() == '-' || host.back() == '.' ||
        !std::ranges::all_of(host, host_char)) {
        return false;
    }
    return colon == std::string_view::npos || valid_port(rest.substr(colon + 1));
}

bool is_extension_origin(std::string_view text) {
    constexpr std::string_view chrome = "chrome-extension://";
    constexpr std::string_view firefox = "moz-extension://";
    if (text.starts_with(chrome)) return chrome_id(text.substr(chrome.size()));
    if (text.starts_with(firefox)) return uuid(text.substr(firefox.size()));
    return false;
}

}  // namespace mrv::http
