#pragma once
// The body of POST /api/sail as the reader takes it: a held route or a boat and its position,
// the programme point by point, and an optional shift of the wind. Every key may be left out;
// what the values mean is checked afterwards.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/routes/route_body.hpp"
#include "base/json_reader.hpp"
#include "http/http.hpp"
#include "http/request_reading.hpp"

namespace mrv::api {

struct PointBody {
    std::optional<std::string> time;
    std::optional<double> twa;
    std::optional<double> heading;
    std::optional<std::string> sail;
};

struct OffsetBody {
    double tws = 0;  // knots added
    double twd = 0;  // degrees added
    std::optional<double> fade_hours;  // none: the shift never fades
};

struct SailBody {
    std::optional<std::string> route;
    std::optional<std::string> boat;
    std::optional<std::string> options;
    std::optional<std::string> sail;
    std::optional<std::string> tack;
    std::optional<double> stamina;
    std::optional<bool> no_stamina;
    std::optional<Position> from;
    std::optional<std::string> time;
    std::vector<PointBody> points;
    std::optional<double> hours;
    std::optional<double> every;
    std::optional<std::string> model;
    std::optional<std::string> cycle;
    std::optional<std::uint32_t> wind_step;
    std::optional<OffsetBody> offset;
    std::optional<bool> no_land;
};

const json::Record<PointBody>& point_body_record();
const json::Record<OffsetBody>& offset_body_record();
const json::Record<SailBody>& sail_body_record();

std::expected<SailBody, http::Refusal> read_sail_body(const http::Request& request);

}  // namespace mrv::api
