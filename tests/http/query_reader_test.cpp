// The query reader: form-encoded pairs read by a record table, keys exact, unknown keys skipped,
// a repeated key refused, numbers parsed from the whole value.
#include <gtest/gtest.h>

#include "http/query_reader.hpp"

namespace mrv::http {
namespace {

// outcome() prints a value of this type as its number, so the order counts: none is 0 and quiet is
// 4, the number the `why=quiet` case expects.
enum class Why : std::uint8_t { none, closed, left, silent, quiet };

// The optional members stay empty when the query lacks their key, which lets outcome() tell an
// absent key from an empty value. lat has no such state, so the table has to require it.
struct Query {
    double lat = 0;
    std::optional<std::string> time;
    std::optional<std::uint32_t> step;
    std::optional<std::uint64_t> from;
    std::optional<std::int32_t> shift;
    std::optional<Why> why;
};

// The table is built on the first call and kept for the rest of the run, so the reference stays
// valid. It ignores unknown keys, even repeated ones: `foo=bar&foo=baz` passes while a second
// `lat` is refused.
const json::Record<Query>& record() {
    static const auto r = json::Record<Query>("Query", json::UnknownKeys::ignore)
                              .required("lat", &Query::lat, json::number())
                              .optional("time", &Query::time, json::text())
                              .optional("step", &Query::step, json::integer<std::uint32_t>())
                              .optional("from", &Query::from, json::integer<std::uint64_t>())
                              .optional("shift", &Query::shift, json::integer<std::int32_t>())
                              .optional("why", &Query::why,
                                        json::word<Why>({{"none", Why::none},
                                                         {"closed", Why::closed},
                                                         {"left", Why::left},
                                                         {"silent", Why::silent},
                                                         {"quiet", Why::quiet}}));
    return r;
}

// Flattens a read into one line, so that a case compares a single string whether the query was
// read or refused. Fields come out in this fixed order, not the query's, and an absent one leaves
// no trace.
std::string outcome(std::string_view query) {
    const auto read = read_query_text(query, record());
    if (!read) return "refused: " + read.error().text();
    std::string out = "lat=" + std::to_string(read->lat);
    // The brackets show where the text starts and ends: `time=` gives ` time=[]`, and a missing
    // key gives nothing.
    if (read->time) out += " time=[" + *read->time + "]";
    if (read->step) out += " step=" + std::to_string(*read->step);
    if (read->from) out += " from=" + std::to_string(*read->from);
    if (read->shift) out += " shift=" + std::to_string(*read->shift);
    if (read->why) out += " why=" + std::to_string(static_cast<int>(*read->why));
    return out;
}

TEST(QueryReader, ReadsPairsByTheTable) {
    struct Case {
        const char* query;
        const char* outcome;
    };
    // Form decoding explains several rows: a bare `+` becomes a space and `%2B` a plus, so
    // `step=+3` reads ` 3` and is refused while `step=%2B3` gives 3. A pair splits at its first
    // `=`, which leaves `a=b` as a value. The integer limits are tried from both sides, such as
    // 4294967295, which is 2^32 - 1 and fits, and 4294967296, which doesn't.
    const Case cases[] = {
        {"lat=46.5", "lat=46.500000"},
        {"lat=46.5&foo=bar&foo=baz", "lat=46.500000"},
        {"lat=1&lat=2", "refused: duplicate field `lat`"},
        {"Lat=1", "refused: missing field `lat`"},
        {"", "refused: missing field `lat`"},
        {"lat=", "refused: lat: cannot parse float from empty string"},
        {"lat", "refused: lat: cannot parse float from empty string"},
        {"lat=abc", "refused: lat: invalid float literal"},
        {"lat=1.5e2", "lat=150.000000"},
        {"lat=%2B1.5", "lat=1.500000"},
        {"lat=-0.5", "lat=-0.500000"},
        {"lat=+-1", "refused: lat: invalid float literal"},
        {"lat=1%20", "refused: lat: invalid float literal"},
        {"lat=1&time=2026-09-10T18:00:00+02:00", "lat=1.000000 time=[2026-09-10T18:00:00 02:00]"},
        {"lat=1&time=2026-09-10T18:00:00%2B02:00", "lat=1.000000 time=[2026-09-10T18:00:00+02:00]"},
        {"lat=1&time=a+b%26c%3Dd", "lat=1.000000 time=[a b&c=d]"},
        {"lat=1&time=", "lat=1.000000 time=[]"},
        {"lat=1&&time=x&", "lat=1.000000 time=[x]"},
        {"lat=1&time=a=b", "lat=1.000000 time=[a=b]"},
        {"lat=1&step=3", "lat=1.000000 step=3"},
        {"lat=1&step=%2B3", "lat=1.000000 step=3"},
        {"lat=1&step=+3", "refused: step: invalid digit found in string"},
        {"lat=1&step=", "refused: step: cannot parse integer from empty string"},
        {"lat=1&step=3.0", "refused: step: invalid digit found in string"},
        {"lat=1&step=-1", "refused: step: invalid digit found in string"},
        {"lat=1&step=4294967295", "lat=1.000000 step=4294967295"},
        {"lat=1&step=4294967296", "refused: step: number too large to fit in target type"},
        {"lat=1&from=18446744073709551615", "lat=1.000000 from=18446744073709551615"},
        {"lat=1&from=18446744073709551616", "refused: from: number too large to fit in target type"},
        {"lat=1&shift=-2147483648", "lat=1.000000 shift=-2147483648"},
        {"lat=1&shift=-2147483649", "refused: shift: number too small to fit in target type"},
        {"lat=1&shift=2147483648", "refused: shift: number too large to fit in target type"},
        {"lat=1&why=quiet", "lat=1.000000 why=4"},
        {"lat=1&why=gone",
         "refused: why: unknown variant `gone`, expected one of `none`, `closed`, `left`, "
         "`silent`, `quiet`"},
        {"lat=1&step=3&step=3", "refused: duplicate field `step`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(outcome(c.query), c.outcome);
    }
}

TEST(QueryReader, SplitsFormPairs) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Keys are decoded like values, so `%41` becomes `A`, and an escape that isn't hexadecimal
    // stays as written. The extra parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(form_pairs("a=1&b&c=x+y&%41=%zz"), (Pairs{{"a", "1"}, {"b", ""}, {"c", "x y"}, {"A", "%zz"}}));
    EXPECT_EQ(form_pairs("&&"), Pairs{});
}

}  // namespace
}  // namespace mrv::http
