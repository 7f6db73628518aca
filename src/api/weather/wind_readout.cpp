/*
 * Answers a request for the wind and weather at one place and time. The parameters are parsed
 * first, then choose_run settles which run answers and, if asked for, the game's wind source. The
 * run gives the lead time, pressure and display fields in either case, while the game's source
 * replaces the speed, direction and vector. When that source is mixing two runs, the answer also
 * tells which two and how far the change has gone.
 */
#include "api/weather/wind_readout.hpp"

#include <chrono>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "api/request_params.hpp"
#include "api/time_text.hpp"
#include "api/weather/chosen_wind.hpp"
#include "api/weather/field_context.hpp"
#include "api/weather/run_errors.hpp"
#include "api/weather/run_for_request.hpp"
#include "api/weather/state_lookup.hpp"
#include "fields/field_sampling.hpp"
#include "geometry/geodesy.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

Json readout_number(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }
Json readout_optional(std::optional<float> value) {
    return value ? readout_number(static_cast<double>(*value)) : Json(nullptr);
}

// Negative when `to` is before `from`; part milliseconds are cut off toward zero.
std::int64_t whole_milliseconds(Instant from, Instant to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The run a source reads, kept alive by a copy of the source.
wind::SharedRun run_of(const wind::WindSource& source) {
    auto held = std::make_shared<const wind::WindSource>(source);
    // This shared pointer owns the copied source but points at the run inside it, so the run has
    // to be taken from the copy, not from `source`.
    return wind::SharedRun(held, held->as_run());
}

// What choose_run settles on: `run` serves the readout's lead time, pressure and fields even if
// `game` supplies the wind.
struct Chosen {
    wind::SharedRun run;
    std::optional<ChosenWind> game;  // with the game's wind
};

// For the newest wind, another model's run goes through load_other_run, while GFS is answered from
// the runs in memory, by cycle or else by the schedule at `t`. For the game's wind, a source is
// chosen first and one run is then picked from it to stand for the rest of the readout.
http::ApiResult<Chosen> choose_run(feed::FeedState& feed, OthersStore& others, const WindQuery& query,
                                   const fetch::Model& model, std::optional<fetch::Cycle> cycle, WindChoice choice,
                                   Instant t) {
    const RunLookup lookup = run_lookup(feed, others);
    if (choice == WindChoice::newest) {
        if (model.id != "gfs") {
            auto run = load_other_run(lookup, model, cycle);
            if (!run) return std::unexpected(std::move(run.error()));
            return Chosen{std::move(*run), std::nullopt};
        }
        // Held while a run is picked from the store; the shared pointer returned keeps the run
        // alive afterwards.
        auto held = feed.runs_lock.read();
        if (cycle) {
            auto run = cycle_not_loaded(present(feed.runs.get(*cycle)), Instant(*cycle));
            if (!run) return std::unexpected(std::move(run.error()));
            return Chosen{std::move(*run), std::nullopt};
        }
        auto run = no_run_loaded(present(wind::scheduled_run(feed.runs, t)));
        if (!run) return std::unexpected(std::move(run.error()));
        return Chosen{std::move(*run), std::nullopt};
    }
    auto step = parse_wind_step(query.step, "step");
    if (!step) return std::unexpected(std::move(step.error()));
    const double seconds = std::floor(seconds_of(t));
    // Both ends of the span are the same whole second, since the readout is for one instant.
    auto chosen = run_for_request(lookup, model, query.cycle, seconds, seconds, *step);
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    // Offsets can wrap one another, so they are peeled off until a run or a blend is reached. The
    // pointer looks into `chosen`, which therefore must not be moved until the run has been taken
    // out.
    const wind::WindSource* source = &chosen->source;
    while (const wind::WindOffset* offset = source->as_offset()) source = &offset->inner;
    wind::SharedRun run;
    if (source->as_run()) {
        run = run_of(*source);
    } else if (const wind::RunBlend* blend = source->as_blend()) {
        const auto in_force = blend->runs_at(seconds);
        if (!in_force) return std::unexpected(http::unavailable("no run is loaded"));
        // The run with the larger share answers: a previous weight of 0.7 picks the previous run,
        // and exactly 0.5 picks the one in force.
        const bool older_answers = in_force->previous && in_force->previous_weight > 0.5;
        run = blend->runs()[older_answers ? *in_force->previous : in_force->run];
    }
    return Chosen{std::move(run), std::move(*chosen)};
}

}  // namespace

// Gives none both for a source without a blend and for a time at which the blend has no run.
std::optional<BlendAt> blend_runs_at(const wind::RunBlend* blend, double t) {
    if (!blend) return std::nullopt;
    auto in_force = blend->runs_at(t);
    if (!in_force) return std::nullopt;
    return BlendAt{blend, *in_force};
}

std::optional<Json> blend_json(const std::optional<BlendAt>& at) {
    // Nothing is reported unless an earlier run still has weight, so the two run indices below are
    // known to be set.
    if (!at || !at->in_force.previous || !(at->in_force.previous_weight > 0)) return std::nullopt;
    const auto& runs = at->blend->runs();
    // The share of the run being changed to, rounded to three decimals: a previous weight of
    // 0.3333 gives 0.667.
    const double share = std::round((1 - at->in_force.previous_weight) * 1000) / 1000;
    Json out = Json::object();
    out["from"] = rfc3339(runs[*at->in_force.previous]->cycle);
    out["to"] = rfc3339(runs[at->in_force.run]->cycle);
    out["share"] = readout_number(share);
    return out;
}

// Bad parameters are refused before any run is looked up. The place is checked by the run's own
// sampling, whose error becomes a bad request.
http::ApiResult<Json> get_wind(feed::FeedState& feed, OthersStore& others, FieldStore& fields, const WindQuery& query) {
    auto t = parse_time_param(query.time, feed.clock.now());
    if (!t) return std::unexpected(std::move(t.error()));
    auto model = model_param(query.model);
    if (!model) return std::unexpected(std::move(model.error()));
    auto cycle = cycle_param(query.cycle);
    if (!cycle) return std::unexpected(std::move(cycle.error()));
    auto choice = parse_wind_param(query.wind, WindChoice::newest);
    if (!choice) return std::unexpected(std::move(choice.error()));

    auto chosen = choose_run(feed, others, query, **model, *cycle, *choice, *t);
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    const wind::SharedRun run = chosen->run;

    // A time of 10:30 in a 06:00 cycle gives 4.5 hours.
    const double hours = static_cast<double>(whole_milliseconds(Instant(run->cycle), *t)) / 3'600'000.0;
    // Wrapped in a lambda so that errors of the bracket and of the sample meet in one handler.
    auto sample = [&]() -> wind::SampleResult<wind::WindSample> {
        auto bracket = run->bracket(hours);
        if (!bracket) return std::unexpected(bracket.error());
        return run->sample(query.lat, query.lon, *bracket);
    }();
    if (!sample) {
        const auto kind = sample.error().kind();
        const bool position =
            kind == wind::SampleError::Kind::BadLatitude || kind == wind::SampleError::Kind::OutsideGrid;
        // For a model with a coverage, a position error also names the model, so the reader learns
        // whose area was missed.
        if (position && (*model)->coverage) {
            return std::unexpected(
                http::bad_request(fmt::format("outside {}: {}", (*model)->label, sample.error().message())));
        }
        return std::unexpected(http::bad_request(sample.error().message()));
    }
    float u = sample->u, v = sample->v, speed = sample->speed, direction = sample->direction;

    std::optional<Json> blend;
    if (chosen->game) {
        const double seconds = std::floor(seconds_of(*t));
        auto reading = bad_sample(wind::wind_source_sample(chosen->game->source, query.lat, query.lon, seconds));
        if (!reading) return std::unexpected(std::move(reading.error()));
        // The source gives knots; from here on the speed is in m/s like the run's.
        speed = static_cast<float>(reading->tws) * wind::kMsPerKnot;
        direction = static_cast<float>(reading->twd);
        const float radians = direction * geometry::kDegToRadF32;
        // The direction is where the wind comes from, so the vector points the other way: 10 m/s
        // from 270 degrees gives u = 10 and v near 0.
        u = -speed * std::sin(radians);
        v = -speed * std::cos(radians);
        blend = blend_json(blend_runs_at(blend_of(chosen->game->source), seconds));
    }

    auto pressure = run->pressure_at(query.lat, query.lon, hours);
    // The run has already accepted this place and time, so a failure here is answered as the
    // server's own.
    if (!pressure) return http::internal_failure(pressure.error().error());

    const fields::PointReadout readout =
        fields::readout_fields(field_context(feed, fields), *run, query.lat, query.lon, hours);

    Json out = Json::object();
    out["lat"] = readout_number(query.lat);
    out["lon"] = readout_number(query.lon);
    out["time"] = rfc3339(*t);
    out["model"] = run->model;
    out["cycle"] = rfc3339(run->cycle);
    out["leadHours"] = readout_number(hours);
    out["u"] = readout_number(u);
    out["v"] = readout_number(v);
    out["speedMs"] = readout_number(speed);
    out["speedKt"] = readout_number(speed / wind::kMsPerKnot);
    // The same length as speedMs: the page reads speedMs, and this key keeps its place.
    out["vectorSpeedMs"] = readout_number(speed);
    out["direction"] = readout_number(direction);
    const std::optional<float> msl = *pressure;
    // A run without a pressure value here gives null, not an error.
    out["mslHpa"] = msl ? readout_number(*msl / 100.0f) : Json(nullptr);
    out["cloudPct"] = readout_optional(readout.clouds);
    out["rainMmH"] = readout_optional(readout.rain);
    out["tempC"] = readout_optional(readout.temp);
    out["snow"] = readout_optional(readout.snow);
    // Null marks the run's own wind; `blend` is also null when the game's source is not mixing two
    // runs.
    out["run"] = chosen->game ? wind_source_json(*chosen->game) : Json(nullptr);
    out["blend"] = blend ? std::move(*blend) : Json(nullptr);
    return out;
}

}  // namespace mrv::api
