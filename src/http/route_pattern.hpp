#pragma once
// Express-style route paths: literal segments, `{name}` for one percent-decoded segment and a
// last `{*name}` for the rest of the path, slashes included.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http.hpp"

namespace mrv::http {

class RoutePattern {
public:
    // A pattern that is not well made ends the process: routes are written in the code.
    explicit RoutePattern(std::string_view pattern);

    // The parameters when `path` (as sent) matches, else none.
    [[nodiscard]] std::optional<std::vector<PathParam>> match(std::string_view path) const;
    // Orders overlapping patterns: a literal segment ranks above a parameter, a parameter above
    // the rest-of-path; the greater rank wins.
    [[nodiscard]] const std::vector<std::uint8_t>& rank() const { return rank_; }
    [[nodiscard]] const std::string& text() const { return text_; }

private:
    enum class Kind : std::uint8_t { rest, param, literal };
    struct Segment {
        Kind kind;
        std::string text;  // the literal, or the parameter's name
    };
    std::string text_;
    std::vector<Segment> segments_;
    std::vector<std::uint8_t> rank_;
};

}  // namespace mrv::http
