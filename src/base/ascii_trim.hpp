#pragma once
// Trimming ASCII white space off both ends of a text: HTTP's optional white space (blanks and
// tabs) in header values, and the C locale's white space in what users type.
#include <string_view>

namespace mrv {

// Without blanks and tabs at either end.
inline std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Without blanks, tabs, line feeds, carriage returns, form feeds and vertical tabs at either end.
inline std::string_view trim_ascii_space(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace mrv
