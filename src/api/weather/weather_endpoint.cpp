/*
 * Answers a request for the weather at many points from a single run. The body is read through two
 * records, then the run, the point times and, if asked for, the game's wind are settled before any
 * point is sampled. One loop gathers wind and pressure per point and notes where each point falls
 * in the run. Those places then go to weather_series in one call, which fills in the display
 * values. The lists of points, times, places, samples and values share one index, and a single
 * refused point refuses the request.
 */
#include "api/weather/weather_endpoint.hpp"

#include <chrono>
#include <cmath>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "api/request_params.hpp"
#include "api/time_text.hpp"
#include "api/weather/chosen_wind.hpp"
#include "api/weather/field_context.hpp"
#include "api/weather/run_for_request.hpp"
#include "api/weather/state_lookup.hpp"
#include "base/text_forms.hpp"
#include "feed/on_demand_worker.hpp"
#include "wind/run_blend.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

// The record is built on the first call and then shared; the static's initialisation is guarded by
// the language, so threads may race to it.
const json::Record<WeatherPoint>& weather_point_record() {
    static const auto record = json::Record<WeatherPoint>("WeatherPoint", json::UnknownKeys::ignore)
                                   .required("time", &WeatherPoint::time, json::text())
                                   .required("lat", &WeatherPoint::lat, json::number())
                                   .required("lon", &WeatherPoint::lon, json::number());
    return record;
}

const json::Record<WeatherBody>& weather_body_record() {
    static const auto record =
        json::Record<WeatherBody>("WeatherBody", json::UnknownKeys::ignore)
            .optional("model", &WeatherBody::model, json::text())
            .optional("cycle", &WeatherBody::cycle, json::text())
            .required("points", &WeatherBody::points, json::list_of<WeatherPoint>(weather_point_record()))
            .optional("wind", &WeatherBody::wind, json::text())
            .optional("windStep", &WeatherBody::wind_step, json::integer<std::uint32_t>());
    return record;
}

// JSON has no form for NaN or infinity, so such values are written as null.
Json number_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }
Json optional_number(std::optional<float> value) {
    return value ? number_or_null(static_cast<double>(*value)) : Json(nullptr);
}

// "point 3 (2026-09-10T05:00:00Z, 45, -30): " in front of a sampling error.
http::ApiError point_error(std::size_t index, Instant t, double lat, double lon, const wind::SampleError& error) {
    // Flooring to whole seconds keeps a fraction out of the printed time.
    return http::bad_request(fmt::format("point {} ({:%Y-%m-%dT%H:%M:%SZ}, {}, {}): {}", index,
                                         std::chrono::floor<std::chrono::seconds>(t), plain_number(lat),
                                         plain_number(lon), error.message()));
}

// Without an on-demand worker nothing is queued.
OnDemandQueue on_demand_queue(const feed::FeedState& feed) {
    if (!feed.on_demand) return {};
    // The callback holds its own copy of the worker handle and does not refer to `feed`.
    return
        [worker = feed.on_demand](const fetch::Model& model, fetch::Cycle cycle, std::span<const std::uint32_t> leads) {
            feed::request_on_demand(*worker, model, cycle, leads);
        };
}

}  // namespace

std::expected<WeatherBody, http::Refusal> read_weather_body(const http::Request& request) {
    return http::read_body(request, weather_body_record());
}

Json weather_sample_json(const WeatherSample& sample) {
    Json out = Json::object();
    out["time"] = rfc3339(sample.time);
    out["leadHours"] = number_or_null(sample.lead_hours);
    out["lat"] = number_or_null(sample.lat);
    out["lon"] = number_or_null(sample.lon);
    // Speeds are held in m/s and turned into knots only here: about 10.29 m/s gives 20.
    out["speedKt"] = number_or_null(sample.speed / wind::kMsPerKnot);
    out["direction"] = number_or_null(sample.direction);
    // Pascals to hectopascals: 101325 gives 1013.25.
    out["mslHpa"] = sample.msl ? number_or_null(*sample.msl / 100.0f) : Json(nullptr);
    // The indices follow the order of DisplayValues: clouds, rain, temp, snow.
    out["cloudPct"] = optional_number(sample.display[0]);
    out["rainMmH"] = optional_number(sample.display[1]);
    out["tempC"] = optional_number(sample.display[2]);
    out["snow"] = optional_number(sample.display[3]);
    return out;
}

http::ApiResult<Json> post_weather(feed::FeedState& feed, OthersStore& others, FieldStore& fields,
                                   const WeatherBody& body) {
    const std::size_t n = body.points.size();
    // This test must come before the times are compared below, since minmax needs at least one
    // element.
    if (n < 1 || n > kMaxWeatherPoints) {
        return std::unexpected(http::bad_request(fmt::format("give 1 to {} points, not {}", kMaxWeatherPoints, n)));
    }
    const RunLookup lookup = run_lookup(feed, others);
    auto found = resolve_model_run(lookup, view(body.model), view(body.cycle));
    if (!found) return std::unexpected(std::move(found.error()));
    const wind::SharedRun run = std::move(*found);

    std::vector<std::string> texts;
    texts.reserve(n);
    for (const WeatherPoint& p : body.points) texts.push_back(p.time);
    auto times = parse_point_times(texts, feed.clock.now());
    if (!times) return std::unexpected(std::move(times.error()));
    const auto [earliest, latest] = std::ranges::minmax(*times);

    auto choice = parse_wind_param(view(body.wind).value_or("newest"));
    if (!choice) return std::unexpected(std::move(choice.error()));
    // Stays empty when the run's own wind is asked for; the loop and the answer's `run` key both
    // go by that.
    std::optional<ChosenWind> game;
    if (*choice == WindChoice::game) {
        auto step = parse_wind_step(body.wind_step, "windStep");
        if (!step) return std::unexpected(std::move(step.error()));
        auto model = model_param(view(body.model));
        if (!model) return std::unexpected(std::move(model.error()));
        // The game's wind is chosen once for the whole span of the points. With points at 05:00
        // and 17:00, both ends are passed and the one source serves every point.
        auto chosen = run_for_request(lookup, **model, view(body.cycle), std::floor(seconds_of(earliest)),
                                      std::floor(seconds_of(latest)), *step);
        if (!chosen) return std::unexpected(std::move(chosen.error()));
        game = std::move(*chosen);
    }

    std::vector<PointPlace> places;
    std::vector<WeatherSample> samples;
    places.reserve(n);
    samples.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Instant t = (*times)[i];
        const double lat = body.points[i].lat, lon = body.points[i].lon;
        // Lead time in hours, by way of whole milliseconds: a point at 05:30 in a 00:00 cycle is
        // 19,800,000 ms, so 5.5.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Instant(run->cycle)).count();
        const double hours = static_cast<double>(ms) / 3'600'000.0;
        const auto bracket = run->bracket(hours);
        if (!bracket) return std::unexpected(point_error(i, t, lat, lon, bracket.error()));
        const auto cell = run->locate(lat, lon);
        if (!cell) return std::unexpected(point_error(i, t, lat, lon, cell.error()));
        // The second lead counts as used only if it differs from the first and has some weight. A
        // point exactly on a lead thus needs one field per kind instead of two.
        places.push_back({bracket->i0, bracket->i1, bracket->i1 != bracket->i0 && bracket->w != 0, bracket->w, *cell});

        // The run is sampled even when the game's wind replaces the result below, so a point the
        // run cannot answer is refused either way.
        const auto sample = run->sample(lat, lon, *bracket);
        if (!sample) return std::unexpected(point_error(i, t, lat, lon, sample.error()));
        WeatherSample s{t, hours, lat, lon, sample->speed, sample->direction, std::nullopt, {}};
        if (game) {
            const auto reading = wind::wind_source_sample(game->source, lat, lon, std::floor(seconds_of(t)));
            if (!reading)
                return std::unexpected(http::bad_request(fmt::format("point {}: {}", i, reading.error().message())));
            // The source gives knots, while WeatherSample holds m/s.
            s.speed = static_cast<float>(reading->tws) * wind::kMsPerKnot;
            s.direction = static_cast<float>(reading->twd);
        }
        auto pressure = run->pressure_at(lat, lon, hours);
        if (!pressure) return std::unexpected(point_error(i, t, lat, lon, pressure.error()));
        // Pressure comes from the run itself, also with the game's wind.
        s.msl = *pressure;
        samples.push_back(std::move(s));
    }

    // Called once, after the loop, so that points sharing a lead share its fields, and so that a
    // refused point ends the request before anything is decoded or queued.
    auto values = weather_series(field_context(feed, fields), on_demand_queue(feed), *run, places);
    if (!values) return http::internal_failure(values.error());

    Json points = Json::array();
    for (std::size_t i = 0; i < n; ++i) {
        samples[i].display = (*values)[i];
        points.push_back(weather_sample_json(samples[i]));
    }
    Json out = Json::object();
    out["model"] = run->model;
    out["cycle"] = rfc3339(run->cycle);
    out["points"] = std::move(points);
    out["run"] = game ? wind_source_json(*game) : Json(nullptr);
    return out;
}

}  // namespace mrv::api
