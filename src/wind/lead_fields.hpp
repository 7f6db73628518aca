#pragma once
// The decoded GRIB fields of one lead, as a run is built from them.
#include <optional>

#include "grib/field.hpp"

namespace mrv::wind {

struct LeadFields {
    grib::GribField u;
    grib::GribField v;
    std::optional<grib::GribField> msl;
};

}  // namespace mrv::wind
