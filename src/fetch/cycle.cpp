/*
 * Turns cycle text into a UTC time and back, refusing dates the calendar lacks and hours off the
 * six-hour grid.
 */
#include "fetch/cycle.hpp"

#include "base/unicode_trim.hpp"

namespace mrv::fetch {

Result<Cycle> parse_cycle(std::string_view text) {
    std::string digits;
    for (char c : trim_unicode(text)) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    // Separators, letters and signs were dropped above, so 2026-09-10T06Z leaves 2026091006. The
    // exact count keeps every fixed position read below inside the string.
    if (digits.size() != 10) return fail("bad cycle {}: expected YYYYMMDDHH or YYYY-MM-DDTHH", text);

    auto number = [&](std::size_t at, std::size_t n) {
        unsigned v = 0;
        for (std::size_t i = at; i < at + n; ++i) v = v * 10 + unsigned(digits[i] - '0');
        return v;
    };
    const unsigned y = number(0, 4), m = number(4, 2), d = number(6, 2), hour = number(8, 2);
    const std::chrono::year_month_day date{std::chrono::year{int(y)}, std::chrono::month{m}, std::chrono::day{d}};
    if (!date.ok()) {
        return fail(Error::format("{:04}-{:02}-{:02} is not a calendar date", y, m, d)
                        .context(fmt::format("bad date in {}", text)));
    }
    // Both tests are needed: 24 divides by 6 but is no hour of the day.
    if (hour > 23 || hour % 6 != 0) {
        return fail(Error::format("cycle hour must be 00, 06, 12 or 18, got {:02}", hour)
                        .context(fmt::format("bad cycle {}", text)));
    }
    return std::chrono::sys_days{date} + std::chrono::hours{hour};
}

// The mrv:: qualifier reaches the base function; without it this would call itself without end.
std::string cycle_text(Cycle cycle) { return mrv::cycle_text(cycle); }

}  // namespace mrv::fetch
