#pragma once
// POST /api/weather: the weather at up to 500 points, each a place and a time, from one run: the
// wind (the run's own, or the game's), the sea-level pressure and the four display quantities.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/field_store.hpp"
#include "api/others_store.hpp"
#include "api/weather/weather_series.hpp"
#include "feed/feed_state.hpp"
#include "http/api_error.hpp"
#include "http/http.hpp"
#include "http/request_reading.hpp"

namespace mrv::api {

inline constexpr std::size_t kMaxWeatherPoints = 500;

struct WeatherPoint {
    std::string time;
    double lat = 0;
    double lon = 0;
};

struct WeatherBody {
    std::optional<std::string> model;
    std::optional<std::string> cycle;
    std::vector<WeatherPoint> points;
    std::optional<std::string> wind;
    std::optional<std::uint32_t> wind_step;
};

// One point of the answer.
struct WeatherSample {
    Instant time;
    double lead_hours = 0;
    double lat = 0, lon = 0;
    float speed = 0;  // m/s
    float direction = 0;  // degrees, where the wind comes from
    std::optional<float> msl;  // pascals
    DisplayValues display;
};

// The body as the record (unknown keys skipped), or the reader's refusal.
std::expected<WeatherBody, http::Refusal> read_weather_body(const http::Request& request);

nlohmann::ordered_json weather_sample_json(const WeatherSample& sample);

// Blocks: the run lookup may read the archive, and display fields are decoded.
http::ApiResult<nlohmann::ordered_json> post_weather(feed::FeedState& feed, OthersStore& others, FieldStore& fields,
                                                     const WeatherBody& body);

}  // namespace mrv::api
