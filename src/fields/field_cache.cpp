/*
 * Serves display fields from a bounded cache and makes them on a miss. cached_field holds the
 * fields lock only for the lookup and again for the insert, not while it queries, waits or
 * decodes, so two threads missing the same key may both make the field. The peek functions take no
 * lock themselves; a caller passing the live cache must hold it.
 */
#include "fields/field_cache.hpp"

#include <algorithm>
#include <chrono>

#include "base/fatal.hpp"
#include "base/log.hpp"

namespace mrv::fields {
namespace {

FieldKey key_of(const wind::Run& run, std::size_t lead_index, FieldKind kind) {
    expect(lead_index < run.leads.size(), "a lead index of the run");
    // The key holds the lead in hours, not its index, so it stays right if the run's list of leads
    // grows.
    return {run.model, run.cycle, run.leads[lead_index], kind};
}

Result<std::optional<FieldMessages>> find_messages(const FieldContext& context, const wind::Run& run,
                                                   const fetch::Model& model, std::size_t lead_index, FieldKind kind) {
    return context.catalogue.with(
        [&](fetch::Catalogue& catalogue) { return find_field_messages(catalogue, run, model, lead_index, kind); });
}

std::vector<std::uint32_t> missing_leads(const FieldMessages& messages) {
    std::vector<std::uint32_t> leads;
    for (const FieldMessage& m : messages.messages) {
        // Messages that are not provided are left out, so they cause no waiting. A lead can appear
        // twice, as when two variables of it are missing.
        if (const auto* missing = std::get_if<MissingMessage>(&m)) leads.push_back(missing->lead);
    }
    return leads;
}

// The returned pointer shares ownership, so the field stays alive after the lock is released even
// if the cache drops it.
SharedField take_hit(const FieldContext& context, const FieldKey& key) {
    auto held = context.fields_lock.lock();
    return take_recent(context.cache.fields, key);
}

void insert(const FieldContext& context, FieldKey key, SharedField field) {
    auto held = context.fields_lock.lock();
    put_recent(context.cache.fields, std::move(key), std::move(field), context.cache.field_limit);
}

}  // namespace

Result<SharedField> cached_field(const FieldContext& context, const wind::Run& run, std::size_t lead_index,
                                 FieldKind kind) {
    FieldKey key = key_of(run, lead_index, kind);
    if (SharedField hit = take_hit(context, key)) return hit;

    const auto began = std::chrono::steady_clock::now();
    const fetch::Model* found_model = fetch::model_by_id(run.model);
    // A run whose model id is unknown is treated as GFS.
    const fetch::Model& model = found_model ? *found_model : fetch::gfs_model();

    auto messages = find_messages(context, run, model, lead_index, kind);
    if (!messages) return fail(std::move(messages.error()));
    if (*messages && context.on_demand) {
        const std::vector<std::uint32_t> leads = missing_leads(**messages);
        if (!leads.empty()) {
            // A failed wait is only logged. The lookup below runs again either way, and if a
            // message is still missing make_field gives no values and the caller gets a null
            // field.
            if (auto waited = context.on_demand(model, run.cycle, leads); !waited) {
                logger("mrv_api::fields")
                    ->warn("{} model={} kind={} lead={}", waited.error().chain(), model.id, field_kind_name(kind),
                           key.lead);
            }
            messages = find_messages(context, run, model, lead_index, kind);
            if (!messages) return fail(std::move(messages.error()));
        }
    }
    // Null is a success that says there is no field. It is not cached, so the next request looks
    // again and can find messages that have arrived since.
    if (!*messages) return nullptr;

    auto values = make_field(context.data_dir, run, model, lead_index, kind, **messages);
    if (!values) return fail(std::move(values.error()));
    if (!*values) return nullptr;
    auto field = std::make_shared<const DisplayField>(DisplayField{std::move(**values)});

    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - began;
    logger("mrv_api::fields")
        ->debug("made a field model={} kind={} lead={} ms={:.1f}", model.id, field_kind_name(kind), key.lead,
                took.count());
    // The key is moved away here, so the log line above, which reads key.lead, has to come first.
    insert(context, std::move(key), field);
    return field;
}

void peek_field(const CachedFields& fields, const wind::Run& run, std::size_t lead_index, FieldKind kind,
                PeekedFields& out) {
    const FieldKey key = key_of(run, lead_index, kind);
    // A linear search over a const cache, so peeking cannot change the order of its entries.
    const auto hit = std::ranges::find(fields, key, &CachedFields::value_type::first);
    // Filed under the lead's index, unlike the cache key. A miss leaves out untouched, so callers
    // see it as an absent entry.
    if (hit != fields.end()) out[{lead_index, kind}] = hit->second;
}

void peek_display_fields(std::span<const std::size_t> lead_indices, const CachedFields& fields, const wind::Run& run,
                         PeekedFields& out) {
    for (std::size_t index : lead_indices) {
        // Pressure is not among these; it needs its own peek_field call.
        for (FieldKind kind : {FieldKind::clouds, FieldKind::rain, FieldKind::temp, FieldKind::snow}) {
            peek_field(fields, run, index, kind, out);
        }
    }
}

}  // namespace mrv::fields
