#pragma once
// Instants as the answers write them: RFC 3339 in UTC with seconds, a fraction only when it is
// not zero, and "Z".
#include <chrono>
#include <optional>
#include <string>

#include "base/time_forms.hpp"

namespace mrv::api {

// Seconds since 1970 rounded to the millisecond; a value that is not finite, or beyond the
// instants that can be written, is written as 1970-01-01T00:00:00Z.
std::string time_text(double seconds);

// The instant of seconds since 1970 rounded to the millisecond; none as `time_text` refuses.
std::optional<Instant> instant_of_seconds(double seconds);

// Seconds since 1970 of an instant, with its fraction.
double seconds_of(Instant t);

}  // namespace mrv::api
