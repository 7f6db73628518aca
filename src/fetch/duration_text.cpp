/*
 * Reads a pause as a whole number and an optional unit, and gives it in seconds. The number is
 * split off first, then the unit picks a factor, and the product is checked before it is formed.
 */
#include "fetch/duration_text.hpp"

#include <limits>

#include "base/unicode_trim.hpp"
#include "fetch/integer_text.hpp"

namespace mrv::fetch {

Result<WholeSeconds> parse_duration(std::string_view text) {
    const std::string_view trimmed = trim_unicode(text);
    std::size_t digits = 0;
    while (digits < trimmed.size() && trimmed[digits] >= '0' && trimmed[digits] <= '9') ++digits;
    auto number = parse_u64(trimmed.substr(0, digits));
    if (!number) return std::unexpected(number.error().context(fmt::format("bad duration {}", text)));

    // Trimmed again because a space may stand between number and unit: "5 m" leaves " m" here.
    const std::string_view unit = trim_unicode(trimmed.substr(digits));
    // Every accepted unit sets 1, 60 or 3600 and any other returns, so the division below never
    // meets zero.
    std::uint64_t factor = 0;
    if (unit.empty() || unit == "s" || unit == "sec") {
        factor = 1;
    } else if (unit == "m" || unit == "min") {
        factor = 60;
    } else if (unit == "h") {
        factor = 3600;
    } else {
        return fail("bad duration unit in {} (s, m, h)", text);
    }
    // A product beyond 64 bits would wrap into a short pause; it is refused instead.
    if (*number > std::numeric_limits<std::uint64_t>::max() / factor) {
        return std::unexpected(Error::format("{} {} is beyond 64-bit seconds", *number, unit)
                                   .context(fmt::format("bad duration {}", text)));
    }
    // "2min" gives 2 * 60 = 120.
    return WholeSeconds{*number * factor};
}

}  // namespace mrv::fetch
