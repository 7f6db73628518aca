/*
 * Makes a display field by one of four routes, chosen by the variant in messages.source: one
 * converted message, a rate from two accumulations, a snow share from two pairs of accumulations,
 * or the run's own pressure, smoothed. The message routes share decode_field_message, which checks
 * grid and times and applies the model's scale, so conversions and differences work on scaled
 * values. An error means that a message could not be used, an empty optional that there is no
 * field to show.
 */
#include "fields/display_field.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/fatal.hpp"
#include "base/time_forms.hpp"
#include "fields/pressure_smoothing.hpp"
#include "grib/decode.hpp"

namespace mrv::fields {
namespace {

constexpr float kSecondsPerHour = 3600.0f;
constexpr float kKelvinToCelsius = -273.15f;
constexpr float kPascalsPerHectopascal = 100.0f;
constexpr float kLeastSnowPrecipitation = 0.01f;  // mm

bool missing(const FieldMessage& m) {
    return std::holds_alternative<MissingMessage>(m) || std::holds_alternative<NotProvidedMessage>(m);
}

// Matches on the GRIB name alone, not the level, and the first match wins. Entries whose key is
// not in the variable table are passed over, and a variable the model does not list keeps its
// values.
float model_scale(const fetch::Model& model, std::string_view grib_name) {
    for (const fetch::ModelVariable& entry : model.variables) {
        const auto variable = fetch::variable_by_key(entry.key);
        if (variable && variable->grib_name == grib_name) return entry.scale;
    }
    return 1.0f;
}

// Applies to single-message fields only. A rain rate of 0.001 mm/s becomes 3.6 mm/h, 300 K becomes
// 26.85 °C and 101300 Pa becomes 1013 hPa; clouds and snow keep their numbers.
float convert_single(FieldKind kind, float v) {
    switch (kind) {
        case FieldKind::rain: return v * kSecondsPerHour;
        case FieldKind::temp: return v + kKelvinToCelsius;
        case FieldKind::pressure: return v / kPascalsPerHectopascal;
        case FieldKind::clouds:
        case FieldKind::snow: return v;
    }
    return v;
}

std::vector<float> zeros(const wind::Run& run) { return std::vector<float>(std::size_t(run.grid.points()), 0.0f); }

}  // namespace

Result<std::vector<float>> decode_field_message(const std::filesystem::path& data_dir, const wind::Run& run,
                                                const fetch::Model& model, FieldKind kind, const FieldMessage& message,
                                                std::string_view grib_name) {
    const auto* found = std::get_if<FoundMessage>(&message);
    // Zeros of full grid size let the caller convert or subtract them like decoded values.
    if (!found) return zeros(run);
    const std::string_view name = field_kind_name(kind);
    // An absolute stored path stays as it is under operator/.
    auto field = grib::decode_file(data_dir / found->path);
    if (!field) return fail(std::move(field.error()).context(fmt::format("the {} of lead {} h", name, found->lead)));
    // Fields are later combined index by index, so cell k must be the same place in this message
    // and in the run.
    if (wind::LatLonGrid::of(*field) != run.grid) {
        return fail("the {} of lead {} h is not on the run's grid", name, found->lead);
    }
    // The file was opened by its catalogued path alone; its own times show whether it really holds
    // this cycle and lead.
    if (field->reference_time != run.cycle || field->lead != std::chrono::hours(found->lead)) {
        return fail("the {} message of lead {} h is of {} + {} h", name, found->lead, cycle_text(field->reference_time),
                    field->lead.count() / 3600);
    }
    std::vector<float> values = std::move(field->values);
    const float scale = model_scale(model, grib_name);
    if (scale != 1.0f) {
        for (float& v : values) v *= scale;
    }
    return values;
}

// Works on differences between two leads: if apcp goes from 4 to 6 mm and asnow from 1 to 2.5 mm,
// the share is 1.5 / 2 = 0.75. The other three spans must be at least as long as asnow_now, which
// sets the length.
std::vector<float> snow_share(std::span<const float> asnow_now, std::span<const float> asnow_before,
                              std::span<const float> apcp_now, std::span<const float> apcp_before) {
    std::vector<float> out(asnow_now.size());
    for (std::size_t k = 0; k < out.size(); ++k) {
        const float fell = apcp_now[k] - apcp_before[k];
        // Also guards the division: a zero, negative or NaN difference fails this test and gives
        // 0.
        if (fell > kLeastSnowPrecipitation) {
            const float share = (asnow_now[k] - asnow_before[k]) / fell;
            // A share that is not a number stays so: clamp passes it through.
            out[k] = std::isnan(share) ? share : std::clamp(share, 0.0f, 1.0f);
        } else {
            out[k] = 0.0f;
        }
    }
    return out;
}

Result<std::optional<std::vector<float>>> make_field(const std::filesystem::path& data_dir, const wind::Run& run,
                                                     const fetch::Model& model, std::size_t lead_index, FieldKind kind,
                                                     const FieldMessages& messages) {
    expect(lead_index < run.leads.size(), "a lead index of the run");
    // Checked before any decoding, so no file is read for a field that cannot be completed. An
    // empty list passes.
    if (std::ranges::any_of(messages.messages, missing)) return std::nullopt;
    // Positions in messages.messages follow the source's order, which the branches below rely on
    // when they ask for 0, 1 and so on.
    auto decode = [&](std::size_t at, const fetch::Variable& variable) {
        expect(at < messages.messages.size(), "the messages of the field's source");
        return decode_field_message(data_dir, run, model, kind, messages.messages[at], variable.grib_name);
    };
    std::optional<std::vector<float>> out;
    if (const auto* single = std::get_if<SingleSource>(&messages.source)) {
        auto values = decode(0, single->variable);
        if (!values) return fail(std::move(values.error()));
        for (float& v : *values) v = convert_single(kind, v);
        out = std::move(*values);
    } else if (const auto* acc = std::get_if<AccumulatedSource>(&messages.source)) {
        // The first lead has no earlier one to subtract, so its rain is zero and no message is
        // read.
        if (lead_index == 0) {
            out = zeros(run);
        } else {
            auto now = decode(0, acc->apcp);
            if (!now) return fail(std::move(now.error()));
            auto before = decode(1, acc->apcp);
            if (!before) return fail(std::move(before.error()));
            // Leads may be several hours apart: 5 mm now and 2 mm at a lead 3 h earlier give (5 -
            // 2) / 3 = 1 mm/h.
            const auto hours = static_cast<float>(run.leads[lead_index] - run.leads[lead_index - 1]);
            std::vector<float> rain(std::min(now->size(), before->size()));
            for (std::size_t k = 0; k < rain.size(); ++k) {
                const float r = ((*now)[k] - (*before)[k]) / hours;
                // An accumulation that drops between leads would give a negative rate; it becomes
                // no rain, as does NaN.
                rain[k] = std::isnan(r) || r < 0 ? 0.0f : r;
            }
            out = std::move(rain);
        }
    } else if (const auto* snow = std::get_if<SnowShareSource>(&messages.source)) {
        if (lead_index == 0) {
            out = zeros(run);
        } else {
            std::vector<std::vector<float>> parts;
            // Now before earlier, snowfall before precipitation: the same order as the parameters
            // of snow_share, which takes the parts by position.
            const fetch::Variable* order[] = {&snow->asnow, &snow->asnow, &snow->apcp, &snow->apcp};
            for (std::size_t at = 0; at < 4; ++at) {
                auto values = decode(at, *order[at]);
                if (!values) return fail(std::move(values.error()));
                parts.push_back(std::move(*values));
            }
            out = snow_share(parts[0], parts[1], parts[2], parts[3]);
        }
    } else {
        // Pressure comes from the run itself, so messages.messages is not read here.
        auto pascals = run.msl_field(lead_index);
        if (!pascals) return std::nullopt;
        for (float& p : *pascals) p = p / kPascalsPerHectopascal;
        out = smooth_pressure(run.grid, std::move(*pascals));
    }
    // Holds for all branches; value_at_cell indexes by row and column without a bounds check and
    // depends on this size.
    expect(out->size() == run.grid.points(), "a field of the grid");
    return out;
}

}  // namespace mrv::fields
