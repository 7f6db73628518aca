/*
 * Parses decimal text digit by digit against an upper bound, which the two public functions set to
 * their type's maximum.
 */
#include "fetch/integer_text.hpp"

#include <limits>

namespace mrv::fetch {
namespace {

Result<std::uint64_t> parse_bounded(std::string_view text, std::uint64_t max) {
    if (text.empty()) return fail("cannot parse an integer from an empty text");
    std::string_view digits = text;
    // Only one sign is dropped, so "+" alone and "++5" both fail.
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return fail("invalid digit in {}", text);
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return fail("invalid digit in {}", text);
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so value cannot wrap. For 32 bits, 429496729 may take a 5,
        // giving 4294967295, but not a 6, as (4294967295 - 6) / 10 is 429496728.
        if (value > (max - d) / 10) return fail("{} is too large (at most {})", text, max);
        value = value * 10 + d;
    }
    return value;
}

}  // namespace

Result<std::uint32_t> parse_u32(std::string_view text) {
    auto v = parse_bounded(text, std::numeric_limits<std::uint32_t>::max());
    if (!v) return std::unexpected(v.error());
    return static_cast<std::uint32_t>(*v);
}

Result<std::uint64_t> parse_u64(std::string_view text) {
    return parse_bounded(text, std::numeric_limits<std::uint64_t>::max());
}

}  // namespace mrv::fetch
