/*
 * Builds one race from one element of the list. race_of_entry first skips what is not an entry or
 * ended long ago, then parses the leg, which is JSON text inside the entry's `data`. Zones and
 * polar id come from the entry where the leg does not give them, and the boat code then makes and
 * checks the race. A failure on the way becomes a text beginning with the rid. No state is kept
 * between calls and `counts` and `rules` are only read.
 */
#include "feed/race_list_entry.hpp"

#include <charconv>
#include <cstdint>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/ascii_case.hpp"
#include "base/json_reader.hpp"
#include "base/unicode_trim.hpp"
#include "boat/race_boats.hpp"
#include "boat/race_leg.hpp"
#include "fetch/race_list_file.hpp"

namespace mrv::feed {

namespace {

using Ordered = nlohmann::ordered_json;

std::optional<std::string> member_text(const Ordered& entry, std::string_view key) {
    const auto found = entry.find(key);
    if (found == entry.end()) return std::nullopt;
    return fetch::list_value_text(*found);
}

// Trimming serves only the test for blankness; the text comes back with its outer spaces.
std::optional<std::string> non_blank_text(const Ordered& entry, std::string_view key) {
    auto text = member_text(entry, key);
    if (!text || trim_unicode(*text).empty()) return std::nullopt;
    return text;
}

// The entry's own polar id: its text as an unsigned 32-bit decimal, a leading "+" allowed.
std::optional<std::uint32_t> entry_polar_id(const Ordered& entry) {
    const auto text = member_text(entry, "polar_id");
    if (!text) return std::nullopt;
    std::string_view digits = *text;
    // Removed by hand because from_chars takes no plus sign; only one goes, so "+12" gives 12 and
    // "++12" gives none.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must fill the whole text and fit: "12a" stops short of the end and "4294967296"
    // is out of range, so both give none.
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Keeps the low 32 bits, unlike the entry's text, which must fit: 4294967301 becomes 5. Negative
// numbers, fractions and strings give none.
std::optional<std::uint32_t> leg_integer(const nlohmann::json& value) {
    if (value.is_number_unsigned()) return static_cast<std::uint32_t>(value.get<std::uint64_t>() & 0xffff'ffffU);
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.get<std::int64_t>()) & 0xffff'ffffU);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> polar_id_of(const nlohmann::json& leg, const Ordered& entry) {
    if (leg.is_object()) {
        if (const auto boat = leg.find("boat"); boat != leg.end() && boat->is_object()) {
            if (const auto id = boat->find("polar_id"); id != boat->end()) {
                if (auto value = leg_integer(*id)) return value;
                // An id present under `boat` but unusable goes straight to the entry's own; the
                // leg's top-level `polar_id` is looked at only when `boat` has none.
                return entry_polar_id(entry);
            }
        }
        if (const auto id = leg.find("polar_id"); id != leg.end()) {
            if (auto value = leg_integer(*id)) return value;
        }
    }
    return entry_polar_id(entry);
}

std::optional<std::string> race_name(const Ordered& entry, std::size_t entries_of_race) {
    auto n = non_blank_text(entry, "name");
    auto l = non_blank_text(entry, "legName");
    if (!n) return l;
    // The leg name is added only to tell apart several entries of one race. "Ocean Cup" with "Leg
    // 2" becomes "Ocean Cup · Leg 2" when the race has two entries and stays "Ocean Cup" when it
    // has one.
    if (!l || entries_of_race < 2 || *n == *l) return n;
    return fmt::format("{} \u00b7 {}", *n, *l);
}

// The limit is seven days and the comparison is strict, so a leg that ended exactly seven days ago
// still stays.
bool ended_long_ago(Instant end, Instant now) { return end + kEndedLegKept < now; }

}  // namespace

std::optional<std::string> entry_rid(const Ordered& element) {
    if (!element.is_object()) return std::nullopt;
    return member_text(element, "rid");
}

// Without an underscore find gives npos and substr takes everything, so "12_3" and "12" both name
// race "12".
std::string race_of_rid(std::string_view rid) { return std::string(rid.substr(0, rid.find('_'))); }

std::optional<EntryOutcome> race_of_entry(const Ordered& element,
                                          const std::map<std::string, std::size_t, std::less<>>& counts,
                                          const boat::Rules& rules, Instant now) {
    const auto rid = entry_rid(element);
    if (!rid) return std::nullopt;
    // Tested before the leg is parsed, which spares the work for old entries. An `end` that does
    // not read as a time decides nothing here.
    if (const auto end = element.find("end"); end != element.end()) {
        if (const auto time = fetch::list_value_time(*end); time && ended_long_ago(*time, now)) return std::nullopt;
    }
    const auto left_out = [&](std::string_view why) {
        return EntryOutcome{.race = std::nullopt, .notes = {}, .failure = fmt::format("{}: {}", *rid, why)};
    };
    const auto data = non_blank_text(element, "data");
    if (!data) return left_out("no leg in the list");
    // Exceptions are turned off, so text that is not JSON gives a discarded value to test instead
    // of a throw.
    nlohmann::json leg = nlohmann::json::parse(*data, nullptr, false);
    if (leg.is_discarded()) {
        // The house reader only for its message: the leg is parsed once when it reads.
        auto checked = json::parse_json(*data);
        if (!checked) return left_out(checked.error().to_error().context("its leg is not JSON").chain());
        return left_out("its leg is not JSON");
    }
    // The leg's own zones win, even an empty list; the entry's are put in only when the member is
    // absent.
    if (leg.is_object() && !leg.contains("restrictedZones")) {
        if (const auto zones = element.find("restrictedZones"); zones != element.end()) {
            leg["restrictedZones"] = nlohmann::json(*zones);
        }
    }
    const auto polar_id = polar_id_of(leg, element);
    const auto count = counts.find(race_of_rid(*rid));
    auto name = race_name(element, count == counts.end() ? 0 : count->second);
    std::vector<std::string> boats;
    if (polar_id) boats = boat::leg_boats(rules, *polar_id);
    // The race id is lowered, as find_race compares exactly, while the left-out texts and notes
    // keep the rid as the list writes it.
    auto made = boat::race_from_leg(leg, ascii_lower(*rid), std::move(name), std::move(boats));
    if (!made) return left_out(made.error().chain());
    // Set before check_race, so that the check sees the race with its polar id.
    made->race.polar_id = polar_id;
    if (auto checked = boat::check_race(made->race); !checked) return left_out(checked.error().chain());
    // The built race has an end time of its own, which can be past the limit when the entry gave
    // none; such a leg is skipped silently as well.
    if (made->race.end && ended_long_ago(*made->race.end, now)) return std::nullopt;
    EntryOutcome outcome{.race = std::move(made->race), .notes = {}, .failure = std::nullopt};
    for (const auto& note : made->notes) outcome.notes.push_back(fmt::format("{}: {}", *rid, note));
    return outcome;
}

}  // namespace mrv::feed
