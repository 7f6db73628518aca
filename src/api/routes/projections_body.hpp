#pragma once
// The body of POST /api/projections as the reader takes it: the boat, where it is, the point it
// aims at and how the three courses are sailed. What the values mean is checked afterwards.
#include <cstdint>
#include <optional>
#include <string>

#include "api/routes/route_body.hpp"
#include "base/json_reader.hpp"
#include "http/http.hpp"
#include "http/request_reading.hpp"

namespace mrv::api {

struct ProjectionsBody {
    std::string boat;
    std::string options;
    std::optional<std::string> sail;
    std::optional<std::string> tack;
    std::optional<double> stamina;
    std::optional<bool> no_stamina;
    Position from;
    Position to;
    std::optional<std::string> time;
    std::optional<double> hours;
    std::optional<std::string> model;
    std::optional<std::string> cycle;
    std::optional<std::uint32_t> wind_step;
    std::optional<bool> no_land;
    std::optional<bool> clip;
};

const json::Record<ProjectionsBody>& projections_body_record();

std::expected<ProjectionsBody, http::Refusal> read_projections_body(const http::Request& request);

}  // namespace mrv::api
