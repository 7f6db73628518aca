#pragma once
// What a route must pass, from the request's via entries and the race's gates: the marks in
// order, how each via entry was settled, the gates beside the route, and the destination.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "api/routes/route_body.hpp"
#include "boat/race.hpp"
#include "gates/search_mark.hpp"
#include "http/api_error.hpp"

namespace mrv::api {

struct ViaRecord {
    std::optional<std::uint32_t> gate;  // with its name, only for a race's gate
    std::optional<std::string> name;
    bool passed = false;
    bool beyond = false;  // after the destination: the route stops before it
};

struct RouteMarks {
    std::vector<gates::SearchMark> marks;
    std::vector<ViaRecord> via;  // one per via entry, in request order
    std::vector<gates::GateGroup> gate_beyond;  // at most one
    std::optional<gates::GateGroup> gate_passed;
    std::optional<gates::GateGroup> finish_line;  // the race's last gate group ends the route
    double destination_radius = 0;  // NM
};

// The marks of a request; 400 for a via entry that cannot be settled.
http::ApiResult<RouteMarks> route_marks(const boat::Race* race, std::span<const Via> via, double via_radius,
                                        double radius, Position to, std::uint64_t dest_after);

}  // namespace mrv::api
