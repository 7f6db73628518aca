/*
 * Joins two URL parts with exactly one slash at the seam: "a//" and "/b" give "a/b", two empty
 * parts give "/".
 */
#include "fetch/url_text.hpp"

namespace mrv::fetch {

std::string join_url(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string out;
    out.reserve(base.size() + 1 + path.size());
    out.append(base).append("/").append(path);
    return out;
}

}  // namespace mrv::fetch
