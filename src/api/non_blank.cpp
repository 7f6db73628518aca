/*
 * Trims only for the test; the text returned keeps its outer white space.
 */
#include "api/non_blank.hpp"

#include "base/unicode_trim.hpp"

namespace mrv::api {

std::optional<std::string> non_blank(const std::optional<std::string>& text) {
    if (!text || trim_unicode(*text).empty()) return std::nullopt;
    return text;
}

}  // namespace mrv::api
