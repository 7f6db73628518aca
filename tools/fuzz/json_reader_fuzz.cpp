// fuzz-links: mrv_base
// The JSON record reader on any bytes: it must never crash, recurse without bound or leak, and
// the two ways of reading a record must agree: a record that reads from the text reads the same
// from the text's parsed document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_reader.hpp"

namespace {

using namespace mrv::json;

// The defaulted comparison is what lets the target check that two reads agree, field by field.
struct Point {
    double x = 0;
    std::optional<double> y;
    friend bool operator==(const Point&, const Point&) = default;
};

enum class Shape { smootherstep, raised_cosine };

// Has a member for each kind of value reader used here, with several integer widths so that range
// limits are reached. A new member takes part in the comparison by itself, but is read only once
// sample_record names it.
struct Sample {
    std::string name;
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::uint64_t u64 = 0;
    std::int32_t i32 = 0;
    std::int64_t i64 = 0;
    bool flag = false;
    std::vector<Point> points;
    std::optional<std::pair<double, double>> pair;
    StringMap<double> table;
    std::optional<Shape> shape;
    std::optional<mrv::Instant> when;
    // Two layers keep three cases apart: the outer one is empty when the key is absent, the inner
    // one when the value is null.
    std::optional<std::optional<double>> maybe;
    friend bool operator==(const Sample&, const Sample&) = default;
};

// Built once and kept for the whole run, since the fuzzer calls the target many times and
// sample_record uses this record too. It refuses unknown keys while Sample ignores them, so both
// policies are run.
const Record<Point>& point_record() {
    static const auto record = Record<Point>("Point", UnknownKeys::refuse)
                                   .required("x", &Point::x, number())
                                   .optional("y", &Point::y, number())
                                   .array_min(1);
    return record;
}

const Record<Sample>& sample_record() {
    static const auto record =
        Record<Sample>("Sample", UnknownKeys::ignore)
            .required("name", &Sample::name, text())
            .defaulted("u8", &Sample::u8, integer<std::uint8_t>(), 0)
            .defaulted("u16", &Sample::u16, integer<std::uint16_t>(), 0)
            .defaulted("u32", &Sample::u32, integer<std::uint32_t>(), 0)
            .defaulted("u64", &Sample::u64, integer<std::uint64_t>(), 0)
            .defaulted("i32", &Sample::i32, integer<std::int32_t>(), 0)
            .defaulted("i64", &Sample::i64, integer<std::int64_t>(), 0)
            .defaulted("flag", &Sample::flag, boolean(), false)
            .defaulted("points", &Sample::points, list_of(point_record()), {})
            .optional("pair", &Sample::pair, pair_of(number(), number()))
            .defaulted("table", &Sample::table, map_of(number()), {})
            .optional("shape", &Sample::shape,
                      word<Shape>({{"smootherstep", Shape::smootherstep}, {"raisedCosine", Shape::raised_cosine}}))
            .optional("when", &Sample::when, date_time())
            .optional("maybe", &Sample::maybe, nullable(number()))
            .array_min(1);
    return record;
}

// What every error must satisfy: a message, a line counted from 1, and a column no larger than the
// input's size. The error is also turned into its printed form, to run that code on arbitrary
// text.
void check_error(const ReadError& e, std::size_t size) {
    if (e.message.empty()) std::abort();
    if (e.line == 0 || e.column > size) std::abort();
    (void)e.to_error().chain();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Kept beyond its own check: the record reads below are compared against this parsed document.
    auto document = parse_json(text);
    if (document) {
        // A document writes out and reads back the same.
        auto again = parse_json(document->dump());
        if (!again || *again != *document) std::abort();
    } else {
        check_error(document.error(), size);
    }

    auto sample = read_json(text, sample_record());
    if (sample) {
        // Text that reads as a record must also parse as plain JSON, and reading the record from
        // that document must give an equal Sample.
        if (!document) std::abort();
        auto from_document = read_json_value(*document, sample_record());
        if (!from_document || !(*from_document == *sample)) std::abort();
    } else {
        check_error(sample.error(), size);
        // Run only for crashes and leaks, with the result dropped: agreement is demanded just when
        // the text read succeeds.
        if (document) (void)read_json_value(*document, sample_record());
    }

    // Reads the same bytes with a list at the top level, a root the Sample read does not cover.
    // Only the form of an error is checked.
    auto points = read_json(text, list_of(point_record()));
    if (!points) check_error(points.error(), size);
    return 0;
}
