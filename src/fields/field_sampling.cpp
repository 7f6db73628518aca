/*
 * Reads display fields at one point and time. sample_field turns the time into two leads and a
 * weight and the position into a grid cell, then blends the values of one or two fields from
 * cached_field. readout_fields runs it for four kinds in parallel; each thread writes its own
 * outcome, and these are read only after every thread has been joined.
 */
#include "fields/field_sampling.hpp"

#include <array>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "base/fatal.hpp"
#include "base/log.hpp"

namespace mrv::fields {
namespace {

// The slots array in readout_fields follows this order.
constexpr std::array<FieldKind, 4> kReadoutKinds{FieldKind::clouds, FieldKind::rain, FieldKind::temp, FieldKind::snow};

// The outcome of one readout thread, handed back at its join.
struct ThreadOutcome {
    Result<std::optional<float>> value = std::optional<float>();
    bool ended_abnormally = false;
};

}  // namespace

Result<std::optional<float>> sample_field(const FieldContext& context, const wind::Run& run, FieldKind kind, double lat,
                                          double lon, double hours) {
    // The time is bracketed first: a point wrong in both reports its time.
    const auto bracket = run.bracket(hours);
    if (!bracket) return fail(bracket.error().error());
    const auto cell = run.locate(lat, lon);
    if (!cell) return fail(cell.error().error());

    auto first = cached_field(context, run, bracket->i0, kind);
    if (!first) return fail(std::move(first.error()));
    if (!*first) return std::optional<float>();
    const float x0 = value_at_cell((*first)->values, run.grid.ni, *cell);
    // On a lead exactly, the second field is not asked for, so its absence cannot blank a value
    // that does not depend on it.
    if (bracket->i1 == bracket->i0 || bracket->w == 0) return std::optional<float>(x0);

    auto second = cached_field(context, run, bracket->i1, kind);
    if (!second) return fail(std::move(second.error()));
    if (!*second) return std::optional<float>();
    const float x1 = value_at_cell((*second)->values, run.grid.ni, *cell);
    // With x0 = 10, x1 = 14 and w = 0.25 this gives 11.
    return std::optional<float>(x0 + bracket->w * (x1 - x0));
}

PointReadout readout_fields(const FieldContext& context, const wind::Run& run, double lat, double lon, double hours) {
    // Declared outside the threads' block so that it outlives them. No lock is needed, as no two
    // threads share an element.
    std::array<ThreadOutcome, kReadoutKinds.size()> outcomes;
    {
        std::array<std::jthread, kReadoutKinds.size()> threads;
        for (std::size_t i = 0; i < kReadoutKinds.size(); ++i) {
            try {
                // The index is captured by value because the loop goes on changing it while the
                // thread runs.
                threads[i] = std::jthread([&, i] {
                    try {
                        outcomes[i].value = sample_field(context, run, kReadoutKinds[i], lat, lon, hours);
                    } catch (...) {
                        // An exception leaving a thread's function would end the process at once,
                        // so it is noted here and raised after the joins.
                        outcomes[i].ended_abnormally = true;
                    }
                });
            } catch (const std::system_error&) {
                fatal("readout thread could not start");
            }
        }
        for (std::jthread& thread : threads) thread.join();
    }
    PointReadout out;
    std::array<std::optional<float>*, kReadoutKinds.size()> slots{&out.clouds, &out.rain, &out.temp, &out.snow};
    for (std::size_t i = 0; i < kReadoutKinds.size(); ++i) {
        if (outcomes[i].ended_abnormally) fatal("readout thread panicked");
        if (outcomes[i].value) {
            *slots[i] = *outcomes[i].value;
        } else {
            logger("mrv_api::fields")
                ->warn("readout kind={} error={}", field_kind_name(kReadoutKinds[i]),
                       outcomes[i].value.error().chain());
        }
    }
    return out;
}

}  // namespace mrv::fields
