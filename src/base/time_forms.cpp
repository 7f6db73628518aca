/*
 * Writes UTC times as text and reads them back. Every writer of a point in time goes through
 * Civil, the calendar fields of one time, so the nanosecond and whole-second overloads share one
 * formatter for each form. Both readers go through read_rfc3339, which consumes the text from the
 * front and stops at the first thing it refuses. They differ in the range they accept and in what
 * becomes of the fraction. Durations take a path of their own, straight from the nanosecond count.
 */
#include "base/time_forms.hpp"

#include <cstdint>
#include <limits>

#include <fmt/format.h>

namespace mrv {
namespace {

using std::chrono::days;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// A UTC time split into calendar fields. The fields count forward from the start of the day, so
// hour, minute and second are not negative for times before 1970 either.
struct Civil {
    int year;
    unsigned month, day, hour, minute, second;
    std::int64_t nanos;  // 0 to 999 999 999
};

Civil civil(std::chrono::sys_seconds t, std::int64_t nanos = 0) {
    // Rounds toward the past, where a cast would round toward zero: one second before 1970 must
    // fall on 1969-12-31 with secs 86399, not on 1970-01-01 with secs -1.
    const auto day = std::chrono::floor<days>(t);
    const std::chrono::year_month_day ymd{day};
    const std::int64_t secs = (t - day).count();  // 0 <= secs < one day
    return {static_cast<int>(ymd.year()),
            static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day()),
            static_cast<unsigned>(secs / 3600),
            static_cast<unsigned>(secs / 60 % 60),
            static_cast<unsigned>(secs % 60),
            nanos};
}

Civil civil(Instant t) {
    // The same rounding keeps the remainder from 0 to 999 999 999: a quarter second before 1970
    // becomes second -1 plus 750 000 000 ns, written 23:59:59.750.
    const auto whole = std::chrono::floor<seconds>(t);
    return civil(std::chrono::sys_seconds(whole), (t - whole).count());
}

// ".123", ".123456" or ".123456789"; nothing for a whole second.
std::string fraction(std::int64_t nanos) {
    if (nanos == 0) return {};
    // The zero padding keeps each digit in its place: 5 000 000 ns is 5 ms and must be written
    // ".005", not ".5".
    if (nanos % 1'000'000 == 0) return fmt::format(".{:03}", nanos / 1'000'000);
    if (nanos % 1'000 == 0) return fmt::format(".{:06}", nanos / 1'000);
    return fmt::format(".{:09}", nanos);
}

// Minutes and seconds are left out, not rounded: 06:59 is still 06Z.
std::string cycle_form(const Civil& c) {
    return fmt::format("{:04}-{:02}-{:02}T{:02}Z", c.year, c.month, c.day, c.hour);
}

// The fields are in UTC already, so the suffix changes only how a zero offset is spelled, not the
// time.
std::string rfc3339_form(const Civil& c, UtcSuffix suffix) {
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{}", c.year, c.month, c.day, c.hour, c.minute, c.second,
                       fraction(c.nanos), suffix == UtcSuffix::z ? "Z" : "+00:00");
}

std::string utc_seconds_form(const Civil& c) {
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}{} UTC", c.year, c.month, c.day, c.hour, c.minute, c.second,
                       fraction(c.nanos));
}

// The reasons a date-time text is refused.
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kTrailing = "trailing input";

// Reads exactly `count` ASCII digits from the front of `s`.
bool take_digits(std::string_view& s, std::size_t count, std::int64_t& out, std::string_view& why) {
    // Length is tested before content, so "1x" where four digits are due is a premature end, not
    // an invalid character.
    if (s.size() < count) {
        why = kTooShort;
        return false;
    }
    out = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') {
            why = kInvalid;
            return false;
        }
        out = out * 10 + (c - '0');
    }
    // The digits are removed only once all have passed. A refusal leaves s where it was, though
    // out may hold a partial value.
    s.remove_prefix(count);
    return true;
}

bool take_char(std::string_view& s, char c, std::string_view& why) {
    if (s.empty()) {
        why = kTooShort;
        return false;
    }
    if (s.front() != c) {
        why = kInvalid;
        return false;
    }
    s.remove_prefix(1);
    return true;
}

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// Seconds since 1970 in UTC and the nanoseconds of the fraction, for years 0000 to 9999.
struct Reading {
    std::int64_t secs;
    std::int64_t nanos;
};

Result<Reading> read_rfc3339(std::string_view text, LeapSecond leap) {
    std::string_view s = text;
    std::string_view why;
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, nanos = 0;
    // The chained take_digits and take_char calls stop at the first that fails, so why still holds
    // that one's reason here.
    const auto refuse = [&] { return fail("{}", why); };

    if (!take_digits(s, 4, year, why) || !take_char(s, '-', why) || !take_digits(s, 2, month, why) ||
        !take_char(s, '-', why) || !take_digits(s, 2, day, why)) {
        return refuse();
    }
    // Only a coarse check. Whether the month has such a day is settled after the whole text is
    // read, so a malformed time after "2026-02-30" is reported before the impossible date.
    if (month < 1 || month > 12 || day < 1 || day > 31) return fail("{}", kOutOfRange);
    if (s.empty()) return fail("{}", kTooShort);
    if (s.front() != 'T' && s.front() != 't' && s.front() != ' ') return fail("{}", kInvalid);
    s.remove_prefix(1);
    if (!take_digits(s, 2, hour, why) || !take_char(s, ':', why) || !take_digits(s, 2, minute, why) ||
        !take_char(s, ':', why) || !take_digits(s, 2, second, why)) {
        return refuse();
    }
    // Second 60 is accepted in any minute, not just 23:59; the final sum carries it into the next
    // minute.
    const std::int64_t last_second = leap == LeapSecond::refuse ? 59 : 60;
    if (hour > 23 || minute > 59 || second > last_second) return fail("{}", kOutOfRange);
    if (!s.empty() && s.front() == '.') {
        s.remove_prefix(1);
        if (s.empty()) return fail("{}", kTooShort);
        if (!is_decimal_digit(s.front())) return fail("{}", kInvalid);
        int taken = 0;
        // Digits past the ninth are consumed but not added, so a long fraction is cut rather than
        // rounded and cannot overflow nanos.
        while (!s.empty() && is_decimal_digit(s.front())) {
            if (taken < 9) {
                nanos = nanos * 10 + (s.front() - '0');
                ++taken;
            }
            s.remove_prefix(1);
        }
        // Scales a short fraction to nanoseconds: ".5" leaves 5 with one digit taken, and eight
        // more factors of ten make 500 000 000.
        for (; taken < 9; ++taken) nanos *= 10;
    }

    std::int64_t offset_minutes = 0;
    if (s.empty()) return fail("{}", kTooShort);
    if (s.front() == 'Z' || s.front() == 'z') {
        s.remove_prefix(1);
    } else {
        const char sign = s.front();
        if (sign != '+' && sign != '-') return fail("{}", kInvalid);
        s.remove_prefix(1);
        std::int64_t oh = 0, om = 0;
        if (!take_digits(s, 2, oh, why) || !take_char(s, ':', why)) return refuse();
        // take_digits accepts any two digits, so offset minutes 60 to 99 are caught here by their
        // first digit.
        if (s.size() >= 2 && s[0] >= '6' && s[0] <= '9' && is_decimal_digit(s[1])) return fail("{}", kOutOfRange);
        if (!take_digits(s, 2, om, why)) return refuse();
        if (oh > 23) return fail("{}", kOutOfRange);
        // The sign covers hours and minutes together: "-03:30" gives -210.
        offset_minutes = (oh * 60 + om) * (sign == '-' ? -1 : 1);
    }
    if (!s.empty()) return fail("{}", kTrailing);

    const std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(year)),
                                          std::chrono::month(static_cast<unsigned>(month)),
                                          std::chrono::day(static_cast<unsigned>(day))};
    // Refuses days that passed the 1 to 31 check but do not exist, such as 31 April or 29 February
    // in a common year.
    if (!ymd.ok()) return fail("{}", kOutOfRange);
    const std::int64_t day_count = std::chrono::sys_days(ymd).time_since_epoch().count();
    // Local time is UTC plus the offset, so the offset is subtracted: 20:30 at +02:00 becomes
    // 18:30. This can carry the result up to 23 hours 59 minutes past either end of the years 0000
    // to 9999.
    return Reading{day_count * 86400 + hour * 3600 + minute * 60 + second - offset_minutes * 60, nanos};
}

}  // namespace

std::string iso_duration(nanoseconds duration) {
    const std::int64_t count = duration.count();
    const bool negative = count < 0;
    // Negated as unsigned, because the magnitude of the smallest 64-bit count, 2^63, does not fit
    // the signed type.
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    std::string out = negative ? "-P" : "P";
    if (magnitude == 0) return out + "0D";
    out += fmt::format("T{}", magnitude / 1'000'000'000);
    std::uint64_t nanos = magnitude % 1'000'000'000;
    if (nanos > 0) {
        // The width shrinks with each zero dropped, so leading zeros survive: 50 000 000 ns ends
        // as 5 with width 2, written ".05".
        int figures = 9;
        while (nanos % 10 == 0) {
            nanos /= 10;
            --figures;
        }
        out += fmt::format(".{:0{}}", nanos, figures);
    }
    return out + "S";
}

std::string cycle_text(Instant t) { return cycle_form(civil(t)); }
std::string cycle_text(std::chrono::sys_seconds t) { return cycle_form(civil(t)); }

std::string rfc3339(Instant t, UtcSuffix suffix) { return rfc3339_form(civil(t), suffix); }
std::string rfc3339(std::chrono::sys_seconds t, UtcSuffix suffix) { return rfc3339_form(civil(t), suffix); }

std::string utc_seconds_text(Instant t) { return utc_seconds_form(civil(t)); }
std::string utc_seconds_text(std::chrono::sys_seconds t) { return utc_seconds_form(civil(t)); }

std::string utc_minutes_text(Instant t) {
    const Civil c = civil(t);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02} UTC", c.year, c.month, c.day, c.hour, c.minute);
}

Result<Instant> parse_rfc3339(std::string_view text) {
    auto read = read_rfc3339(text, LeapSecond::next_minute);
    if (!read) return fail(std::move(read.error()));
    // Whole seconds that an Instant holds, with room for the fraction.
    constexpr std::int64_t kMaxSecs = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
    // Tested before the multiplication, which would overflow for a year like 9999. The limit is 9
    // 223 372 035, one less than the whole seconds that fit, which leaves room to add the
    // nanoseconds.
    if (read->secs > kMaxSecs || read->secs < -kMaxSecs) return fail("{}", kOutOfRange);
    return Instant(nanoseconds(read->secs * 1'000'000'000 + read->nanos));
}

Result<std::chrono::sys_seconds> parse_rfc3339_seconds(std::string_view text, LeapSecond leap) {
    auto read = read_rfc3339(text, leap);
    if (!read) return fail(std::move(read.error()));
    // Dropping nanos rounds toward the past even before 1970, because the fraction counts forward
    // from secs.
    return std::chrono::sys_seconds(seconds(read->secs));
}

}  // namespace mrv
