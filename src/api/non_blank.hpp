#pragma once
#include <optional>
#include <string>

namespace mrv::api {

// The text unchanged when it holds a character that is not white space; none otherwise.
std::optional<std::string> non_blank(const std::optional<std::string>& text);

}  // namespace mrv::api
