/*
 * Splits a UTC time into calendar and clock fields once, then prints them in one of two layouts.
 * Spans take a separate path that works on the nanosecond count alone. No state is kept between
 * calls.
 */
#include "wind/time_text.hpp"

#include <fmt/format.h>

namespace mrv::wind {
namespace {

struct Parts {
    int year;
    unsigned month, day;
    long long hour, minute, second;
};

Parts parts_of(UtcTime t) {
    using namespace std::chrono;
    // Floored, not truncated, so a time before 1970 lands on its own day and in_day stays within 0
    // to 86399: one second before 1970 gives 1969-12-31 23:59:59.
    const sys_days day = floor<days>(t);
    const year_month_day date(day);
    const seconds in_day = t - day;
    return {int(date.year()), unsigned(date.month()), unsigned(date.day()), in_day.count() / 3600,
            in_day.count() / 60 % 60, in_day.count() % 60};
}

}  // namespace

std::string utc_text(UtcTime t) {
    Parts p = parts_of(t);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} UTC", p.year, p.month, p.day, p.hour, p.minute, p.second);
}

std::string cycle_text(UtcTime t) {
    Parts p = parts_of(t);
    return fmt::format("{:04}-{:02}-{:02}T{:02}Z", p.year, p.month, p.day, p.hour);
}

std::string iso_duration(std::chrono::nanoseconds span) {
    if (span.count() == 0) return "P0D";
    const bool negative = span.count() < 0;
    // In unsigned arithmetic so that the most negative span has a magnitude too.
    const unsigned long long total = negative ? 0ull - static_cast<unsigned long long>(span.count())
                                              : static_cast<unsigned long long>(span.count());
    const unsigned long long whole = total / 1000000000ull, nanos = total % 1000000000ull;
    std::string out = negative ? "-PT" : "PT";
    out += std::to_string(whole);
    if (nanos != 0) {
        // Nine digits keep the place value: 50000000 ns is "050000000", trimmed to "05".
        std::string fraction = fmt::format("{:09}", nanos);
        while (fraction.back() == '0') fraction.pop_back();
        out += "." + fraction;
    }
    out += "S";
    return out;
}

}  // namespace mrv::wind
