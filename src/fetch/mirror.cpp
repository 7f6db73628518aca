/*
 * Resolves the text of a mirror setting for one model: a base URL is tried first, then the model's
 * own mirror names, and a text that is neither gives an error listing those names.
 */
#include "fetch/mirror.hpp"

#include <fmt/format.h>

#include "base/ascii_case.hpp"
#include "base/unicode_trim.hpp"
#include "fetch/model.hpp"

namespace mrv::fetch {

Result<Mirror> parse_mirror(std::string_view text, const Model& model) {
    const std::string_view trimmed = trim_unicode(text);
    std::string lower = ascii_lower(trimmed);
    if (lower.size() > 6 && (lower.starts_with("http://") || lower.starts_with("https://"))) {
        // Taken from the text as typed, not the lowered copy, because URL paths are
        // case-sensitive.
        std::string base(trimmed);
        if (!base.ends_with('/')) base.push_back('/');
        return Mirror{"local", std::move(base)};
    }
    if (lower == "google") lower = "gcs";
    for (const Mirror& m : model.mirrors) {
        // Only the typed text is lowered, so a mirror's recorded name must be lower case to be
        // found.
        if (m.name == lower) return m;
    }
    std::string names;
    for (const Mirror& m : model.mirrors) {
        if (!names.empty()) names += ", ";
        names += m.name;
    }
    return fail("unknown mirror {} for {} ({}, or a base URL such as http://127.0.0.1:8090/)", trimmed, model.id,
                names);
}

}  // namespace mrv::fetch
