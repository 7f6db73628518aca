/*
 * Compiles a route's text into segments once, then matches request paths against them from left to
 * right. The constructor also records one rank number for each segment, which lets a caller choose
 * between patterns that match the same path. Paths are split while still encoded, and only the
 * text of a single-segment parameter is decoded.
 */
#include "http/route_pattern.hpp"

#include "base/fatal.hpp"
#include "http/url_decode.hpp"

namespace mrv::http {

namespace {
// The path must start with a slash, which the constructor checks first. "/" gives one empty part
// and "/a/" gives "a" and "", so a trailing slash is a segment of its own.
std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    path.remove_prefix(1);
    for (;;) {
        const std::size_t slash = path.find('/');
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}
}  // namespace

RoutePattern::RoutePattern(std::string_view pattern) : text_(pattern) {
    if (pattern.empty() || pattern.front() != '/') fatal("a route path starts with /: " + text_);
    const auto parts = split_path(pattern);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        if (part.size() >= 2 && part.front() == '{' && part.back() == '}') {
            std::string_view name = part.substr(1, part.size() - 2);
            if (!name.empty() && name.front() == '*') {
                // Matching returns as soon as it reaches a rest segment, so segments after it
                // would never be compared.
                if (i + 1 != parts.size() || name.size() == 1)
                    fatal("a rest-of-path parameter ends its route: " + text_);
                segments_.push_back({Kind::rest, std::string(name.substr(1))});
            } else {
                if (name.empty()) fatal("a route parameter has a name: " + text_);
                segments_.push_back({Kind::param, std::string(name)});
            }
        } else {
            // Braces inside a longer segment, as in "a{b}", are refused, as is a lone "{".
            if (part.find_first_of("{}") != std::string_view::npos)
                fatal("a route segment is a literal or a parameter: " + text_);
            segments_.push_back({Kind::literal, std::string(part)});
        }
        // The number is the enum's own order, rest 0, param 1, literal 2, so reordering Kind
        // changes which route wins. "/a/{x}" gives 2, 1.
        rank_.push_back(static_cast<std::uint8_t>(segments_.back().kind));
    }
}

std::optional<std::vector<PathParam>> RoutePattern::match(std::string_view path) const {
    if (path.empty() || path.front() != '/') return std::nullopt;
    std::vector<PathParam> params;
    std::string_view rest = path.substr(1);
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const Segment& segment = segments_[i];
        if (i > 0) {
            // The previous segment ended at a slash, or at the end of the path.
            if (rest.empty() || rest.front() != '/') return std::nullopt;
            rest.remove_prefix(1);
        }
        if (segment.kind == Kind::rest) {
            // The rest needs at least one character: "/files/{*p}" does not match "/files/". Its
            // text is passed on still encoded.
            if (rest.empty()) return std::nullopt;
            params.push_back({segment.text, std::string(rest)});
            return params;
        }
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (segment.kind == Kind::literal) {
            if (part != segment.text) return std::nullopt;
        } else {
            if (part.empty()) return std::nullopt;
            // An encoded slash in the segment is decoded only now, so it lands in the parameter
            // and does not split it.
            params.push_back({segment.text, percent_decode(part)});
        }
        rest.remove_prefix(part.size());
    }
    // Whatever is left means the path is longer than the pattern: "/a/" does not match "/a".
    if (!rest.empty()) return std::nullopt;
    return params;
}

}  // namespace mrv::http
