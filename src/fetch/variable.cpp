/*
 * Finds variables by scanning the fixed kVariables table and hands out copies, whose string views
 * point at literals and so outlive any caller. Both known_variables overloads go through one
 * template that resolves keys with variable_by_key.
 */
#include "fetch/variable.hpp"

#include <algorithm>

#include "base/ascii_case.hpp"

namespace mrv::fetch {
namespace {

template <class Text>
std::vector<Variable> known(std::span<const Text> keys) {
    std::vector<Variable> out;
    for (const auto& key : keys) {
        // Nothing is deduplicated: a key given twice yields its variable twice.
        if (auto v = variable_by_key(key)) out.push_back(*v);
    }
    return out;
}

}  // namespace

std::optional<Variable> variable_by_key(std::string_view key) {
    for (const Variable& v : kVariables) {
        if (ascii_iequals(v.key, key)) return v;
    }
    return std::nullopt;
}

std::optional<Variable> variable_by_grib(std::string_view grib_name, std::string_view level) {
    for (const Variable& v : kVariables) {
        if (v.grib_name == grib_name && v.level == level) return v;
    }
    return std::nullopt;
}

std::vector<Variable> known_variables(std::span<const std::string_view> keys) { return known(keys); }
std::vector<Variable> known_variables(std::span<const std::string> keys) { return known(keys); }

std::vector<Variable> keep_display_variables(std::span<const Variable> variables) {
    static constexpr std::array<std::string_view, 6> kDisplay{"tcdc", "tmp2", "apcp", "prate", "csnow", "asnow"};
    std::vector<Variable> out;
    for (const Variable& v : variables) {
        // The comparison is exact, so a Variable is kept only if its key has the table's
        // lower-case spelling.
        if (std::find(kDisplay.begin(), kDisplay.end(), v.key) != kDisplay.end()) out.push_back(v);
    }
    return out;
}

}  // namespace mrv::fetch
