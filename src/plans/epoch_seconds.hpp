#pragma once
// The one way between request and answer times and the route search's double seconds since 1970.
#include "base/time_forms.hpp"

namespace mrv::plans {

struct EpochSeconds {
    double precise = 0.0;  // with the fraction of a second
    double whole = 0.0;  // the whole seconds alone (floored)
};

EpochSeconds epoch_seconds(Instant t);

// Rounded to the nearest millisecond (halves away from zero); not a number gives the epoch,
// and so does a time the calendar cannot hold.
Instant from_epoch_seconds(double seconds);

}  // namespace mrv::plans
