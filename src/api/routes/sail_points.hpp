#pragma once
// The programme of POST /api/sail read from its points: the setting at the start, then one
// timed order a point, each checked in turn.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "api/routes/sail_body.hpp"
#include "base/time_forms.hpp"
#include "http/api_error.hpp"
#include "plans/program_order.hpp"
#include "search/search_node.hpp"

namespace mrv::api {

inline constexpr std::size_t kMaxSailPoints = 100;

struct SailProgramme {
    search::OrderKind first_kind = search::OrderKind::twa;
    double first_value = 0;  // a heading in [0, 360), a twa in (-180, 180]
    std::optional<std::uint8_t> first_sail;  // none without a `sail` key; 0 no change, 1..7, 8 auto
    std::vector<plans::ProgramOrder> orders;  // the points after the first
};

// `options` are the low byte of the boat's options; `start` and `end` are seconds since 1970;
// `now` reads the time "now". 400 at the first point refused.
http::ApiResult<SailProgramme> check_sail_points(std::span<const PointBody> points, std::uint8_t options, double start,
                                                 double end, Instant now);

}  // namespace mrv::api
