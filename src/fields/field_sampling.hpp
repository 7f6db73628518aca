#pragma once
// Display fields read at one point and time: one field sampled in space and time, and the
// point readout of the wind answer, whose four kinds are sampled at once on their own threads.
#include <cstddef>
#include <optional>

#include "base/error.hpp"
#include "fields/field_cache.hpp"
#include "fields/field_kind.hpp"
#include "wind/run.hpp"

namespace mrv::fields {

// Clouds (%), rain (mm/h), temperature (°C) and snow (0-1); each absent when it cannot be had.
struct PointReadout {
    std::optional<float> clouds;
    std::optional<float> rain;
    std::optional<float> temp;
    std::optional<float> snow;

    friend bool operator==(const PointReadout&, const PointReadout&) = default;
};

// The field's value at a position and a time in hours after the cycle, bilinear in space and
// linear between two leads: none when a lead's field cannot be made now; an error for a time
// outside the leads (reported before a position outside the grid) or a field that failed.
Result<std::optional<float>> sample_field(const FieldContext& context, const wind::Run& run, FieldKind kind, double lat,
                                          double lon, double hours);

// The four kinds sampled on four threads; a kind that fails is logged (warning "readout") and
// left absent.
PointReadout readout_fields(const FieldContext& context, const wind::Run& run, double lat, double lon, double hours);

}  // namespace mrv::fields
