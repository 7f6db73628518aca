/*
 * Answers questions about the static model records: finding a model or its variable, the schedule
 * and newest cycle for a time, a file's label, and a mirror from its text. Lookups return pointers
 * into the records, not copies, and null when nothing matches. Times are split into a day and an
 * hour of day, and the hour is what selects a schedule or a cycle.
 */
#include "fetch/model.hpp"

#include <fmt/format.h>

#include "base/ascii_case.hpp"
#include "base/fatal.hpp"
#include "base/unicode_trim.hpp"

namespace mrv::fetch {

const Model* model_by_id(std::string_view id) {
    const std::string_view trimmed = trim_unicode(id);
    for (const Model& m : models()) {
        if (ascii_iequals(m.id, trimmed)) return &m;
    }
    return nullptr;
}

// Unlike model_by_id this does not trim, so white space around the key prevents a match.
const ModelVariable* model_variable(const Model& model, std::string_view key) {
    for (const ModelVariable& v : model.variables) {
        if (ascii_iequals(v.key, key)) return &v;
    }
    return nullptr;
}

LeadList cycle_lead_hours(const Model& model, Cycle cycle) {
    // Flooring to the day leaves a remainder under 24 hours, so the schedule function receives 0
    // to 23; a cycle at 18:00 passes 18.
    const auto day = std::chrono::floor<std::chrono::days>(cycle);
    return model.lead_hours(static_cast<std::uint32_t>(std::chrono::hh_mm_ss(cycle - day).hours().count()));
}

std::vector<Variable> display_variables(const Model& model) {
    std::vector<std::string_view> keys;
    keys.reserve(model.variables.size());
    for (const ModelVariable& v : model.variables) keys.push_back(v.key);
    const std::vector<Variable> known = known_variables(std::span<const std::string_view>(keys));
    return keep_display_variables(known);
}

Cycle newest_cycle_at(const Model& model, std::chrono::sys_seconds t) {
    using namespace std::chrono;
    // The fallback below takes the last element, which an empty list does not have.
    expect(!model.fetch_hours.empty(), "a model fetches a cycle");
    for (const std::uint32_t h : model.fetch_hours) expect(h <= 23, "a cycle hour");
    const sys_days day = floor<days>(t);
    const auto hour = static_cast<std::uint32_t>(duration_cast<hours>(t - day).count());
    // Walked from the latest hour back, so the first one not after the present hour is the newest.
    // With hours 0, 6, 12, 18 and a time of 13:40 that is 12. This relies on fetch_hours being
    // ascending.
    for (auto it = model.fetch_hours.rbegin(); it != model.fetch_hours.rend(); ++it) {
        if (*it <= hour) return day + hours{*it};
    }
    // No cycle has come yet today: with hours 6 and 18, a time of 02:00 gives 18:00 of the day
    // before.
    const sys_days before = day - days{1};
    expect(year_month_day{before}.ok(), "a day before");
    const std::uint32_t last = model.fetch_hours.back();
    return before + hours{last};
}

std::string file_key_text(const FileKey& key) {
    expect(key.model != nullptr, "a file key names its model");
    // The lead is padded to three digits: 6 becomes f006.
    return fmt::format("{} {} {} f{:03}", key.model->id, cycle_text(key.cycle), key.product, key.lead);
}

Result<Mirror> parse_mirror(std::string_view text, const Model& model) {
    const std::string_view trimmed = trim_unicode(text);
    std::string lower = ascii_lower(trimmed);
    if (lower.size() > 6 && (lower.starts_with("http://") || lower.starts_with("https://"))) {
        std::string base(trimmed);
        if (!base.ends_with('/')) base.push_back('/');
        return Mirror{"local", std::move(base)};
    }
    if (lower == "google") lower = "gcs";
    for (const Mirror& m : model.mirrors) {
        if (m.name == lower) return m;
    }
    // Collected only after the search has failed, to tell the user which names this model accepts.
    std::string names;
    for (const Mirror& m : model.mirrors) {
        if (!names.empty()) names += ", ";
        names += m.name;
    }
    return fail("unknown mirror {} for {} ({}, or a base URL such as http://127.0.0.1:8090/)", trimmed, model.id,
                names);
}

}  // namespace mrv::fetch
