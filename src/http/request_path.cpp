/*
 * Turns a request path into a place on disk in two stages. The text is first split and decoded
 * into segments, refusing those that could change the folder structure; the rest are then joined
 * to the canonical root, and the result is resolved and compared with that root.
 */
#include "http/request_path.hpp"

#include <algorithm>
#include <system_error>

#include "http/url_decode.hpp"

namespace mrv::http {

std::optional<std::vector<std::string>> decode_path_segments(std::string_view path) {
    std::vector<std::string> segments;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        // Decoding follows the split, so "%2F" shows up as a slash inside a segment and is refused
        // below, not taken as a separator.
        std::string segment = percent_decode(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // The length is given because the set contains a NUL, which would otherwise end it early.
        if (segment.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return std::nullopt;
        if (segment == "..") return std::nullopt;
        if (segment.empty() || segment == ".") continue;
        segments.push_back(std::move(segment));
    }
    return segments;
}

std::optional<std::filesystem::path> resolve_under(const std::filesystem::path& root, std::string_view path) {
    const auto segments = decode_path_segments(path);
    if (!segments) return std::nullopt;
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::canonical(root, ec);
    if (ec) return std::nullopt;
    std::filesystem::path joined = base;
    for (const std::string& segment : *segments) joined /= segment;
    std::filesystem::path place = std::filesystem::weakly_canonical(joined, ec);
    if (ec) return std::nullopt;
    // Inside the root: every component of the root begins the place.
    const auto [root_end, place_at] = std::ranges::mismatch(base, place);
    // Whole components are compared: under a root /srv/www, the place /srv/www2/a differs at www2
    // and is refused.
    if (root_end != base.end()) return std::nullopt;
    return place;
}

}  // namespace mrv::http
