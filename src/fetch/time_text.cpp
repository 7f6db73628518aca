/*
 * Converts between UTC seconds and their text forms. Writing splits a time into calendar fields
 * and formats them. Reading moves a cursor through the text from left to right, returns the first
 * failure it meets, and checks the ranges of the date and clock fields only once the whole text
 * has the right shape. A numeric offset is then subtracted to reach UTC.
 */
#include "fetch/time_text.hpp"

#include <fmt/format.h>

namespace mrv::fetch {
namespace {

using namespace std::chrono;

struct Civil {
    int year;
    unsigned month, day;
    long long hour, minute, second;
};

Civil civil(sys_seconds t) {
    // floor rounds towards the past, so the rest is never negative even before 1970: one second
    // before the epoch gives 1969-12-31 and 23:59:59, not a negative clock time.
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss hms{t - day};
    return {int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()), hms.hours().count(),
            hms.minutes().count(), hms.seconds().count()};
}

// A cursor over the text; every read either consumes what it expects or reports why not.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    Result<int> digits(std::size_t n) {
        // at_ never passes the end, so this subtraction cannot wrap. The length is checked first,
        // so a short field is reported as premature end even if it also holds a wrong character.
        if (s_.size() - at_ < n) return fail("premature end of input");
        int v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = s_[at_ + i];
            if (c < '0' || c > '9') return fail("input contains invalid characters");
            v = v * 10 + (c - '0');
        }
        // The cursor moves only after all n digits have been accepted; a failed read leaves it
        // where it was.
        at_ += n;
        return v;
    }

    Result<char> one_of(std::string_view allowed) {
        if (at_ == s_.size()) return fail("premature end of input");
        const char c = s_[at_];
        if (allowed.find(c) == std::string_view::npos) return fail("input contains invalid characters");
        ++at_;
        return c;
    }

    bool peek(char c) const { return at_ < s_.size() && s_[at_] == c; }
    void skip_digits() {
        while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
    }
    std::size_t position() const { return at_; }
    bool done() const { return at_ == s_.size(); }
    // Has no bounds check: call it only after peek has matched.
    void advance() { ++at_; }

private:
    std::string_view s_;
    std::size_t at_ = 0;
};

}  // namespace

std::string time_text(sys_seconds t) {
    const Civil c = civil(t);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", c.year, c.month, c.day, c.hour, c.minute,
                       c.second);
}

std::string hour_text(sys_seconds t) {
    const Civil c = civil(t);
    return fmt::format("{:04}-{:02}-{:02}T{:02}Z", c.year, c.month, c.day, c.hour);
}

Result<sys_seconds> parse_time_text(std::string_view text) {
    Reader r(text);
    auto year = r.digits(4);
    if (!year) return fail(year.error());
    if (auto s = r.one_of("-"); !s) return fail(s.error());
    auto month = r.digits(2);
    if (!month) return fail(month.error());
    if (auto s = r.one_of("-"); !s) return fail(s.error());
    auto day = r.digits(2);
    if (!day) return fail(day.error());
    if (auto s = r.one_of("Tt "); !s) return fail(s.error());
    auto hour = r.digits(2);
    if (!hour) return fail(hour.error());
    if (auto s = r.one_of(":"); !s) return fail(s.error());
    auto minute = r.digits(2);
    if (!minute) return fail(minute.error());
    if (auto s = r.one_of(":"); !s) return fail(s.error());
    auto second = r.digits(2);
    if (!second) return fail(second.error());
    if (r.peek('.')) {
        r.advance();
        const std::size_t start = r.position();
        r.skip_digits();
        // A point must be followed by at least one digit. The fraction may have any length and is
        // cut, not rounded: "12:00:00.9Z" reads as 12:00:00.
        if (r.position() == start) {
            if (r.done()) return fail("premature end of input");
            return fail("input contains invalid characters");
        }
    }
    auto zone = r.one_of("Zz+-");
    if (!zone) return fail(zone.error());
    int offset_minutes = 0;
    if (*zone == '+' || *zone == '-') {
        auto oh = r.digits(2);
        if (!oh) return fail(oh.error());
        if (auto s = r.one_of(":"); !s) return fail(s.error());
        auto om = r.digits(2);
        if (!om) return fail(om.error());
        if (*oh > 23 || *om > 59) return fail("input is out of range");
        // The sign covers hours and minutes together: "-02:30" gives -(2 * 60 + 30) = -150.
        offset_minutes = (*oh * 60 + *om) * (*zone == '-' ? -1 : 1);
    }
    if (!r.done()) return fail("trailing input");

    const year_month_day ymd{std::chrono::year{*year}, std::chrono::month{unsigned(*month)},
                             std::chrono::day{unsigned(*day)}};
    // ok() knows month lengths and leap years, so 2025-02-29 is refused. A leap second written as
    // :60 is refused too.
    if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 59) return fail("input is out of range");
    const sys_seconds local = sys_days{ymd} + hours{*hour} + minutes{*minute} + seconds{*second};
    // Local time is UTC plus the offset, so the offset is taken away: 12:00:00+02:30 becomes
    // 09:30:00 UTC.
    return local - minutes{offset_minutes};
}

}  // namespace mrv::fetch
