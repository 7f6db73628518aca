/*
 * Makes and checks the tags that let a client keep a grid answer. A tag is the quoted parameter
 * text; it is compared with the request's list before the work, then sent with either the full
 * answer or a 304.
 */
#include "api/weather/grid_tag.hpp"

#include <algorithm>

#include "base/ascii_trim.hpp"

namespace mrv::api {

http::ApiResult<std::string> make_etag(std::string_view text) {
    std::string tag = "\"" + std::string(text) + "\"";
    const bool bad = std::ranges::any_of(tag, [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return (b < 32 && b != 9) || b == 127;
    });
    if (bad) return std::unexpected(http::bad_request("bad characters in the parameters"));
    return tag;
}

bool etag_matches(const http::Headers& headers, std::string_view tag) {
    const auto value = headers.find("if-none-match");
    if (!value) return false;
    // One byte outside tab and printable ASCII makes the whole header count as no match, so the
    // full answer is sent.
    const bool readable = std::ranges::all_of(*value, [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return b == 9 || (b >= 32 && b <= 126);
    });
    if (!readable) return false;
    // A list of tags: a comma inside a quoted tag (a grid's box) is part of that tag.
    const std::string_view list = *value;
    bool quoted = false;
    std::size_t begin = 0;
    // The loop runs one step past the end so that the last tag, which no comma follows, is
    // compared too. In "a,b", "c" only the second comma splits.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size() && (list[i] != ',' || quoted)) {
            if (list[i] == '"') quoted = !quoted;
            continue;
        }
        if (trim_blanks(list.substr(begin, i - begin)) == tag) return true;
        begin = i + 1;
    }
    return false;
}

void cache_headers(http::Response& response, std::string_view tag) {
    response.headers.set("ETag", std::string(tag));
    response.headers.set("Cache-Control", "no-cache");
}

http::Response not_modified(std::string_view tag) {
    http::Response response;
    response.status = 304;
    cache_headers(response, tag);
    return response;
}

}  // namespace mrv::api
