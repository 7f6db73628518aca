#pragma once
// The body of POST /api/route/{id}/program as the reader takes it; none where the page leaves a
// key out. The ranges are checked by the endpoint.
#include <cstdint>
#include <optional>

#include "base/json_reader.hpp"
#include "base/time_forms.hpp"

namespace mrv::api {

struct ProgramBody {
    std::optional<std::uint64_t> points;  // orders allowed after the first
    std::optional<double> hours;  // of the route to program
    std::optional<Instant> from;  // the instant to program from; none: the route's start
};

const json::Record<ProgramBody>& program_body_record();

}  // namespace mrv::api
