/*
 * Parses, prints and orders semantic versions. Parsing works from the end inwards: it cuts off the
 * build, then the pre-release, and reads the three numbers from what is left. The order leans on
 * the parser's refusal of leading zeros, so a record filled by hand must keep that rule too.
 */
#include "app/semantic_version.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace mrv::app {
namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

std::vector<std::string> split_dots(std::string_view s) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = s.find('.', start);
        // Empty parts are kept: "" gives one empty part and "a..b" gives three, which lets the
        // parser refuse them.
        parts.emplace_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

Error bad(std::string_view text, std::string_view why) {
    return Error(fmt::format("`{}` is not a semantic version: {}", text, why));
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool na = all_digits(a);
    const bool nb = all_digits(b);
    if (na && nb) {
        // Numbers are compared without conversion, so their length cannot overflow. With no
        // leading zeros the longer one is larger (9 before 10), and equal lengths order as text.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    // A numeric identifier comes before one with letters, so 1.0.0-1 is less than 1.0.0-alpha.
    if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::string SemanticVersion::text() const {
    std::string out = fmt::format("{}.{}.{}", major, minor, patch);
    if (!pre.empty()) out += "-" + fmt::format("{}", fmt::join(pre, "."));
    if (!build.empty()) out += "+" + fmt::format("{}", fmt::join(build, "."));
    return out;
}

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion v;
    std::string_view rest = text;
    // The build goes first because it may contain "-". In 1.2.3+a-b, a search for "-" at this
    // point would take "b" for a pre-release.
    const auto plus = rest.find('+');
    if (plus != std::string_view::npos) {
        v.build = split_dots(rest.substr(plus + 1));
        for (const auto& id : v.build) {
            if (!identifier_chars(id)) return fail(bad(text, "an empty or unusual build identifier"));
        }
        rest = rest.substr(0, plus);
    }
    // Only the first "-" separates; later ones belong to the identifiers, so 1.0.0-a-b has the
    // single identifier "a-b".
    const auto minus = rest.find('-');
    if (minus != std::string_view::npos) {
        v.pre = split_dots(rest.substr(minus + 1));
        for (const auto& id : v.pre) {
            if (!identifier_chars(id)) return fail(bad(text, "an empty or unusual pre-release identifier"));
            // A lone "0" passes, "01" is refused, and "0a" passes because it is not numeric. Build
            // identifiers have no such rule, as they are never compared.
            if (all_digits(id) && id.size() > 1 && id[0] == '0') {
                return fail(bad(text, "a numeric pre-release identifier with a leading zero"));
            }
        }
        rest = rest.substr(0, minus);
    }
    const auto core = split_dots(rest);
    if (core.size() != 3) return fail(bad(text, "expected major.minor.patch"));
    std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& n = core[i];
        if (!all_digits(n)) return fail(bad(text, "a version number that is not a number"));
        if (n.size() > 1 && n[0] == '0') return fail(bad(text, "a version number with a leading zero"));
        // The text is known to be digits by now, so a failure means a value above the 64-bit
        // range.
        auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), *fields[i]);
        if (ec != std::errc() || end != n.data() + n.size()) return fail(bad(text, "a version number too large"));
    }
    return v;
}

// The build takes no part, and operator== rests on this function, so 1.0.0+a and 1.0.0+b are equal
// although their texts differ.
std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // A release orders after each of its pre-releases.
    if (a.pre.empty() != b.pre.empty())
        return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    const std::size_t n = std::min(a.pre.size(), b.pre.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (auto c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
    }
    // When the shared identifiers are equal the shorter list comes first: alpha before alpha.1.
    return a.pre.size() <=> b.pre.size();
}

}  // namespace mrv::app
