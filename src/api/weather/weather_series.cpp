/*
 * Computes the four display values for many points while handling each (lead, kind) field once.
 * Points are grouped by the leads they need, cached fields are collected under the cache lock, and
 * messages for the rest are looked up under the catalogue. Missing messages are queued, then a
 * parallel loop reads or decodes the fields and samples them at their points. The parallel part
 * touches neither lock, because all it reads was gathered beforehand. Last, each point's two leads
 * are blended in time.
 */
#include "api/weather/weather_series.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <utility>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "base/log.hpp"
#include "fields/display_field.hpp"
#include "fields/field_messages.hpp"

namespace mrv::api {
namespace {

// weather_series uses the enum value of a kind as its index into DisplayValues, so these four must
// keep the values 0 to 3 in this order.
constexpr std::array<fields::FieldKind, 4> kSeriesKinds{fields::FieldKind::clouds, fields::FieldKind::rain,
                                                        fields::FieldKind::temp, fields::FieldKind::snow};

using FieldSlot = std::pair<std::size_t, fields::FieldKind>;
using MessagesMap = std::map<FieldSlot, fields::FieldMessages>;

// What the parallel part of a series reads, shared and unchanged while it runs.
struct SeriesInputs {
    // The references point at the caller's locals, which works because the caller waits for the
    // parallel loop to end.
    const std::filesystem::path& data_dir;
    const wind::Run& run;
    const fetch::Model& model;
    const LeadGroups& groups;
    std::span<const PointPlace> places;
    const fields::PeekedFields& peeked;
    const MessagesMap& messages;
};

// Samples one field at the points of its lead, in the order of `groups.at(lead)`. The result is
// none when no messages were found, when the decode fails or when it yields no field.
std::optional<std::vector<float>> series_values(const SeriesInputs& in, std::size_t lead, fields::FieldKind kind) {
    fields::SharedField field;
    if (const auto hit = in.peeked.find({lead, kind}); hit != in.peeked.end()) field = hit->second;
    // Declared outside the branches because `values` is only a view into either this or the cached
    // field.
    std::optional<std::vector<float>> decoded;
    std::span<const float> values;
    if (field) {
        values = field->values;
    } else {
        const auto found = in.messages.find({lead, kind});
        if (found == in.messages.end()) return std::nullopt;
        auto made = fields::make_field(in.data_dir, in.run, in.model, lead, kind, found->second);
        if (!made) {
            // A failed decode is logged and its values left out, so one bad field does not fail
            // the series.
            logger("mrv_api::fields")
                ->warn("weather series kind={} lead={} error={}", fields::field_kind_name(kind), in.run.leads[lead],
                       made.error().chain());
            return std::nullopt;
        }
        if (!*made) return std::nullopt;
        decoded = std::move(*made);
        values = *decoded;
    }
    const std::vector<std::size_t>& points = in.groups.at(lead);
    std::vector<float> out;
    out.reserve(points.size());
    for (std::size_t p : points) out.push_back(fields::value_at_cell(values, in.run.grid.ni, in.places[p].cell));
    return out;
}

// The series decode on all but two of the processors: the server's threads keep room to answer
// the page's light reads while a series runs.
tbb::task_arena& series_arena() {
    // One arena serves all series, so the limit holds for them together. With 8 processors it has
    // 6 slots; with 3 or fewer, the lower bound gives 1.
    static tbb::task_arena arena(std::max(1, tbb::info::default_concurrency() - 2));
    return arena;
}

std::vector<std::uint32_t> missing_lead_hours(const MessagesMap& messages) {
    // The set drops repeats, as when clouds and rain both miss the same hour, and yields the hours
    // in ascending order.
    std::set<std::uint32_t> hours;
    for (const auto& [slot, found] : messages) {
        for (const fields::FieldMessage& m : found.messages) {
            if (const auto* missing = std::get_if<fields::MissingMessage>(&m)) hours.insert(missing->lead);
        }
    }
    return {hours.begin(), hours.end()};
}

}  // namespace

// With point 0 between leads 2 and 3 and point 1 exactly on lead 3, the groups are 2: [0] and 3:
// [0, 1].
LeadGroups group_points_by_lead(std::span<const PointPlace> places) {
    LeadGroups groups;
    for (std::size_t i = 0; i < places.size(); ++i) {
        groups[places[i].first].push_back(i);
        if (places[i].second_used) groups[places[i].second].push_back(i);
    }
    return groups;
}

Result<std::vector<DisplayValues>> weather_series(const fields::FieldContext& context, const OnDemandQueue& queue,
                                                  const wind::Run& run, std::span<const PointPlace> places) {
    const auto began = std::chrono::steady_clock::now();
    const fetch::Model* named = fetch::model_by_id(run.model);
    // A run whose model name is not in the table is treated as GFS.
    const fetch::Model& model = named ? *named : fetch::gfs_model();

    const LeadGroups groups = group_points_by_lead(places);
    std::vector<std::size_t> leads;
    for (const auto& [lead, points] : groups) leads.push_back(lead);

    fields::PeekedFields peeked;
    {
        // The lock covers only the peek; sampling and decoding happen after its release.
        auto held = context.fields_lock.lock();
        fields::peek_display_fields(leads, context.cache.fields, run, peeked);
    }
    MessagesMap messages;
    auto looked = context.catalogue.with([&](fetch::Catalogue& catalogue) -> Result<void> {
        for (std::size_t lead : leads) {
            for (fields::FieldKind kind : kSeriesKinds) {
                if (peeked.contains({lead, kind})) continue;
                auto found = fields::find_field_messages(catalogue, run, model, lead, kind);
                if (!found) return fail(std::move(found.error()));
                // A slot without messages is left out of the map, and series_values then gives
                // none for it.
                if (*found) messages.emplace(FieldSlot{lead, kind}, std::move(**found));
            }
        }
        return {};
    });
    if (!looked) return fail(std::move(looked.error()));
    if (!messages.empty() && queue) {
        const std::vector<std::uint32_t> hours = missing_lead_hours(messages);
        if (!hours.empty()) queue(model, run.cycle, hours);
    }

    std::vector<FieldSlot> work;
    for (std::size_t lead : leads) {
        for (fields::FieldKind kind : kSeriesKinds) work.emplace_back(lead, kind);
    }
    const SeriesInputs inputs{context.data_dir, run, model, groups, places, peeked, messages};
    // Sized in advance so that each task writes only its own element, which needs no lock.
    std::vector<std::optional<std::vector<float>>> results(work.size());
    series_arena().execute([&] {
        tbb::parallel_for(std::size_t(0), work.size(),
                          [&](std::size_t i) { results[i] = series_values(inputs, work[i].first, work[i].second); });
    });

    std::vector<DisplayValues> first(places.size()), second(places.size());
    for (std::size_t i = 0; i < work.size(); ++i) {
        if (!results[i]) continue;
        const auto [lead, kind] = work[i];
        const std::size_t k = static_cast<std::size_t>(kind);
        const std::vector<std::size_t>& points = groups.at(lead);
        for (std::size_t j = 0; j < points.size(); ++j) {
            const PointPlace& place = places[points[j]];
            // One lead can be the first for one point and the second for another, so both roles
            // are tested. Entry j of a result belongs to `points[j]`.
            if (place.first == lead) first[points[j]][k] = (*results[i])[j];
            if (place.second_used && place.second == lead) second[points[j]][k] = (*results[i])[j];
        }
    }
    std::vector<DisplayValues> out(places.size());
    for (std::size_t p = 0; p < places.size(); ++p) {
        for (std::size_t k = 0; k < kSeriesKinds.size(); ++k) {
            const std::optional<float>& a = first[p][k];
            // A value stays empty if either lead it needs is missing; one lead is not passed off
            // as the blend.
            if (!a) continue;
            if (!places[p].second_used) {
                out[p][k] = a;
            } else if (const std::optional<float>& b = second[p][k]) {
                // Linear in time: 20 and 40 with weight 0.25 give 25.
                out[p][k] = *a + (*b - *a) * places[p].weight;
            }
        }
    }

    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - began;
    // `decoded` counts the slots with messages, including those whose decode failed.
    logger("mrv_api::fields")
        ->debug("weather series model={} points={} leads={} cached={} decoded={} ms={:.1f}", model.id, places.size(),
                leads.size(), peeked.size(), messages.size(), took.count());
    return out;
}

}  // namespace mrv::api
