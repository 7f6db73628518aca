/*
 * Writes a sampling error as text in two forms, both chosen by its kind: a sentence for display
 * and a compact debug form with the kind's name. The lead appears just for the two errors of time,
 * since those of place carry 0 there.
 */
#include "wind/sample_error.hpp"

#include <cmath>

#include "grib/decimal.hpp"

namespace mrv::wind {
namespace {

// Not-a-number is spelled out because fmt would write it as "nan"; it can get here, as
// Run::bracket reports such hours as before the first lead.
std::string hours_text(double hours) {
    if (std::isnan(hours)) return "NaN";
    return fmt::format("{:.3f}", hours);
}

// A real as a debug field: its shortest form, marked as a real when it has no point.
std::string debug_real(double x) {
    std::string s = grib::shortest_decimal(x);
    // 3 becomes "3.0", while infinities and not-a-number stay as they are.
    if (std::isfinite(x) && s.find('.') == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::string SampleError::message() const {
    switch (kind_) {
        case Kind::BeforeFirstLead:
            return fmt::format("{} h after the cycle is before the first lead ({} h)", hours_text(value_), lead_);
        case Kind::AfterLastLead:
            return fmt::format("{} h after the cycle is after the last lead ({} h)", hours_text(value_), lead_);
        case Kind::BadLatitude: return "latitude " + grib::shortest_decimal(value_) + " is outside the grid";
        case Kind::OutsideGrid: return "longitude " + grib::shortest_decimal(value_) + " is outside the grid";
    }
    // Reached only if the kind is none of the four above.
    return {};
}

std::string SampleError::debug() const {
    switch (kind_) {
        case Kind::BeforeFirstLead: return fmt::format("BeforeFirstLead({}, {})", debug_real(value_), lead_);
        case Kind::AfterLastLead: return fmt::format("AfterLastLead({}, {})", debug_real(value_), lead_);
        case Kind::BadLatitude: return fmt::format("BadLatitude({})", debug_real(value_));
        case Kind::OutsideGrid: return fmt::format("OutsideGrid({})", debug_real(value_));
    }
    return {};
}

}  // namespace mrv::wind
