/*
 * Reads the race list leniently: a bad field costs that field, a missing or unusable rid costs the
 * entry, and the whole text fails only when it is no array or yields nothing from its elements.
 * Ids, names and times all pass through list_value_text, so a number and the same number in quotes
 * are treated alike. Times then go from text to double to whole milliseconds to an Instant, with a
 * range check at each narrowing.
 */
#include "fetch/race_list_file.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/json_reader.hpp"
#include "base/unicode_trim.hpp"

namespace mrv::fetch {

namespace {

using Json = nlohmann::ordered_json;

// Wider than JSON's own white space, which has no form feed or vertical tab.
bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_ascii(std::string_view text) {
    while (!text.empty() && is_json_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_json_space(text.back())) text.remove_suffix(1);
    return text;
}

// Truncated toward zero and held within 64 signed bits.
std::int64_t saturated_millis(double value) {
    // As a double this literal rounds up to 2^63, one more than the largest int64. Hence >= below:
    // casting 2^63 itself would be undefined.
    constexpr double kTop = 9223372036854775807.0;
    if (value >= kTop) return std::numeric_limits<std::int64_t>::max();
    if (value <= -kTop) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(value));
}

std::optional<Instant> instant_of_millis(std::int64_t millis) {
    // An Instant counts nanoseconds in 64 bits.
    constexpr std::int64_t kReach = std::numeric_limits<std::int64_t>::max() / 1'000'000 - 1;
    // The bound is 9223372036853 ms either side of 1970, which falls in the year 2262. Beyond it
    // the conversion to nanoseconds would overflow.
    if (millis > kReach || millis < -kReach) return std::nullopt;
    return Instant{std::chrono::milliseconds{millis}};
}

}  // namespace

std::filesystem::path race_list_path(const std::filesystem::path& dir) { return dir / "races" / "list.json"; }

std::optional<std::string> list_value_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    // In nlohmann::json is_number_integer is also true for unsigned values, so these are excluded
    // and get their own range test below: 9223372036854775808 gives no text.
    if (value.is_number_integer() && !value.is_number_unsigned()) return std::to_string(value.get<std::int64_t>());
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::to_string(u);
    }
    return std::nullopt;
}

std::optional<Instant> list_value_time(const Json& value) {
    const auto text = list_value_text(value);
    if (!text) return std::nullopt;
    const std::string_view digits = trim_ascii(*text);
    if (digits.empty()) return std::nullopt;
    double number = 0;
    // from_chars accepts no leading white space, hence the trim. It does accept "inf", which is
    // saturated and then refused as out of reach, and "1.7e12", which is a normal time.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A value too large for a double still names a time beyond the calendar.
    if (end != digits.data() + digits.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return std::nullopt;
    if (ec != std::errc{} || std::isnan(number)) return std::nullopt;
    return instant_of_millis(saturated_millis(number));
}

Result<std::vector<RaceListEntry>> parse_race_list(std::string_view bytes) {
    auto elements = json::read_json(bytes, json::list_of(json::any_value()));
    if (!elements) return fail(elements.error().to_error().context("the race list is not a JSON array"));
    std::vector<RaceListEntry> entries;
    for (const Json& element : *elements) {
        if (!element.is_object()) continue;
        const auto rid = element.find("rid");
        if (rid == element.end()) continue;
        auto rid_text = list_value_text(*rid);
        if (!rid_text) continue;
        RaceListEntry entry;
        entry.rid = std::move(*rid_text);
        if (const auto name = element.find("name"); name != element.end()) {
            // A name of 12 becomes "12"; null or 1.5 leaves it empty and the entry stays.
            entry.name = list_value_text(*name).value_or("");
        }
        if (const auto start = element.find("start"); start != element.end()) entry.start = list_value_time(*start);
        if (const auto end = element.find("end"); end != element.end()) entry.end = list_value_time(*end);
        if (const auto data = element.find("data"); data != element.end()) {
            const auto text = list_value_text(*data);
            entry.has_data = text && !trim_unicode(*text).empty();
        }
        entries.push_back(std::move(entry));
    }
    // Tells an empty list, which is a valid result with no entries, from one whose elements were
    // all dropped.
    if (!elements->empty() && entries.empty()) return fail("the race list's entries have no `rid`");
    return entries;
}

}  // namespace mrv::fetch
