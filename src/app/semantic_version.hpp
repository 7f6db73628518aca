#pragma once
// Semantic versions (major.minor.patch, then "-" and a pre-release, "+" and a build) and their
// order, in which a pre-release comes before its release and the build does not count.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace mrv::app {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre;  // the dot-separated identifiers of the pre-release
    std::vector<std::string> build;

    [[nodiscard]] std::string text() const;
};

Result<SemanticVersion> parse_semantic_version(std::string_view text);

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
inline bool operator==(const SemanticVersion& a, const SemanticVersion& b) { return (a <=> b) == 0; }

}  // namespace mrv::app
