/*
 * Projects a boat's way towards a point on three courses: a held heading, a held wind angle and
 * the great circle. `post_projections` checks the request, finds land and wind, and derives the
 * heading and the angle from the rhumb line and the wind at the boat. One `ProjectionJob` then
 * serves all three lines through `project_line`, and `projection_line_json` writes each with
 * thinned points and hourly marks. Times are in seconds throughout and become hours from the start
 * in the answer.
 */
#include "api/routes/projections_endpoint.hpp"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "api/request_params.hpp"
#include "api/routes/request_boat.hpp"
#include "api/routes/request_land.hpp"
#include "api/routes/route_answer.hpp"
#include "api/routes/start_wind.hpp"
#include "api/time_text.hpp"
#include "api/weather/chosen_wind.hpp"
#include "base/text_forms.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/wrap.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

constexpr double kBin = 600;  // seconds: one path point a bin, counted from the start

const char* end_text(plans::ProjectionEnd end) {
    switch (end) {
        case plans::ProjectionEnd::arrived: return "arrived";
        case plans::ProjectionEnd::land: return "land";
        case plans::ProjectionEnd::no_wind: return "wind";
        case plans::ProjectionEnd::clipped: return "nearest";
        // Running the full time leaves the switch and answers "length".
        case plans::ProjectionEnd::end_time: break;
    }
    return "length";
}

Json lat_lon(const Position& p) {
    Json o = Json::object();
    o["lat"] = p.lat;
    o["lon"] = p.lon;
    return o;
}

// Keeps the first point of each 600 s bin and the very last point, so the drawn line reaches its
// true end. With points every 60 s, those at 0, 600 and 1200 s stay.
Json projection_points(const plans::Projection& track, double start) {
    Json out = Json::array();
    double bin = -1;
    for (std::size_t i = 0; i < track.points.size(); ++i) {
        const search::SailState& s = track.points[i].state;
        // The small addition keeps a time such as 599.9999999, short of 600 through rounding, in
        // the bin it belongs to.
        const double b = std::floor((s.time - start + 0.000001) / kBin);
        if (b > bin || i + 1 == track.points.size()) out.push_back(Json::array({rounded(s.lon, 4), rounded(s.lat, 4)}));
        bin = b;
    }
    return out;
}

// The place at a whole hour, interpolated between the last point before it and the first at or
// after it; none when the track ends sooner.
std::optional<Json> mark_at_hour(const plans::Projection& track, double start, int h) {
    const double t = start + 3600.0 * h;
    const auto& points = track.points;
    std::size_t i = 0;
    while (i < points.size() && points[i].state.time < t - 0.000001) ++i;
    if (i == points.size()) return std::nullopt;
    const search::SailState& b = points[i].state;
    // Without an earlier point both ends are the same one, and the equal times below then avoid a
    // division by zero.
    const search::SailState& a = i == 0 ? b : points[i - 1].state;
    // With points at 3540 and 3660 s, the mark at 3600 s lies at 0.5 between them.
    const double f = b.time == a.time ? 1.0 : std::clamp((t - a.time) / (b.time - a.time), 0.0, 1.0);
    Json o = Json::object();
    o["hours"] = h;
    o["lat"] = rounded(a.lat + (b.lat - a.lat) * f, 4);
    o["lon"] = rounded(a.lon + (b.lon - a.lon) * f, 4);
    // Taken from the later point, not interpolated: the mean of 359 and 1 would be 180.
    o["heading"] = rounded(b.heading, 1);
    return o;
}

// Needs at least one point. A track of 2.5 hours gets marks at 1 and 2; the tolerance keeps a last
// hour that falls just short through rounding.
Json projection_marks(const plans::Projection& track, double start) {
    Json out = Json::array();
    const double last = track.points.back().state.time;
    for (int h = 1; start + 3600.0 * h <= last + 0.001; ++h) {
        if (auto mark = mark_at_hour(track, start, h)) out.push_back(std::move(*mark));
    }
    return out;
}

// What the three lines have in common. `land` is borrowed, so its owner must outlive the job; null
// means that no land index is used.
struct ProjectionJob {
    wind::WindSource wind;
    search::BoatSetup setup;
    search::SailState start;
    land::LandIndex const* land = nullptr;
    Position to;
    double heading = 0;
    double twa = 0;
    double end = 0;
    bool clip = true;
    bool auto_sail = false;
    bool auto_tack = false;
};

ProjectionLine project_line(const ProjectionJob& job, std::string kind, const plans::Course& course) {
    const plans::Projection track =
        plans::project(job.setup, job.wind, job.land, job.start, job.auto_sail, job.auto_tack, course, job.end, 60);
    // With clipping, the cut track and its nearest point come from one call; otherwise the track
    // stays whole and only the nearest point is sought.
    if (job.clip) {
        auto [cut, near] = plans::clip_projection(track, job.to.lat, job.to.lon);
        return {std::move(kind), std::move(cut), near};
    }
    const plans::NearestPoint near = plans::nearest_on_route(track, job.to.lat, job.to.lon);
    return {std::move(kind), track, near};
}

}  // namespace

Json projection_line_json(const ProjectionLine& line, double start) {
    const plans::Projection& track = line.track;
    double distance = 0;
    // Each point carries the distance of its own step, so the length is their sum.
    for (const search::ProjectionPoint& p : track.points) distance += p.distance;
    Json o = Json::object();
    o["kind"] = line.kind;
    o["end"] = end_text(track.end);
    // The line's own length, which can be less than the hours asked: a last point 5400 s after the
    // start gives 1.5.
    o["hours"] = rounded((track.points.back().state.time - start) / 3600, 3);
    o["distance"] = rounded(distance, 1);
    o["off"] = rounded(line.nearest.distance_nm, 1);
    o["nearest"] = rounded((line.nearest.time - start) / 3600, 3);
    o["points"] = projection_points(track, start);
    o["marks"] = projection_marks(track, start);
    return o;
}

// The first check that fails gives the answer. The checks of the boat, positions, hours, model and
// land come before `start_wind`, so a bad request is refused before a wind is sought.
http::ApiResult<Json> post_projections(feed::FeedState& feed, const boat::Rules& rules, OthersStore& others,
                                       const ProjectionsBody& body) {
    auto rb = request_boat(rules, {.boat = body.boat,
                                   .options = body.options,
                                   .sail = view(body.sail),
                                   .tack = view(body.tack),
                                   .stamina = body.stamina,
                                   .no_stamina = body.no_stamina.value_or(false)});
    if (!rb) return http::refuse(rb);
    if (auto bad = bad_position("from", body.from.lat, body.from.lon)) return std::unexpected(*bad);
    if (auto bad = bad_position("to", body.to.lat, body.to.lon)) return std::unexpected(*bad);
    const double hours = body.hours.value_or(24);
    // Written as a negated range so that a NaN is refused as well; 72 passes and 0 does not.
    if (!(hours > 0 && hours <= 72)) {
        return std::unexpected(
            http::bad_request(fmt::format("bad hours {}: more than 0, at most 72", plain_number(hours))));
    }
    auto model = model_param(view(body.model));
    if (!model) return http::refuse(model);
    const NamedPoint start_point{"start", body.from.lat, body.from.lon};
    if (auto outside = check_coverage(**model, std::span(&start_point, 1))) return std::unexpected(*outside);
    auto wanted_land = land_for_request(feed, body.no_land.value_or(false));
    if (!wanted_land) return http::refuse(wanted_land);
    // Held here to the end of the function, because the job keeps only the bare pointer.
    const feed::SharedLand land = std::move(*wanted_land);
    if (auto on_land = start_on_land(land.get(), body.from.lat, body.from.lon)) return std::unexpected(*on_land);
    const geometry::RhumbLine line = geometry::rhumb(body.from.lat, body.from.lon, body.to.lat, body.to.lon);
    // Two points this close give no meaningful bearing to hold.
    if (line.distance < 0.01) return std::unexpected(http::bad_request("the point aimed at is the boat's position"));
    auto begun = start_wind(feed, others, **model, view(body.time), body.wind_step, view(body.cycle), hours);
    if (!begun) return http::refuse(begun);
    const double start = begun->start;
    const ChosenWind& chosen = begun->chosen;
    const auto wind = wind::wind_source_sample(chosen.source, body.from.lat, body.from.lon, start);
    if (!wind)
        return std::unexpected(http::bad_request(fmt::format("the wind at the boat: {}", wind.error().message())));

    // Rounded before it is wrapped: a bearing of 359.7 becomes 360 and then 0.
    const double heading = geometry::wrap360(std::round(line.bearing));
    // Wind from 20 on heading 350 gives -330, which wraps to 30.
    double twa = std::round(geometry::wrap180(wind->twd - heading));
    // Rounding can push an angle onto the edge of the range, as 179.6 to 180, so it is wrapped
    // again.
    twa = geometry::wrap180(twa);

    const search::BoatFlags flags{.clamp = true, .stamina = !rb->no_stamina};
    // Sail 0 turns on the automatic choice of sail, and `kTackFree` does the same for the tack.
    const ProjectionJob job{.wind = chosen.source,
                            .setup = search::BoatSetup::make(rb->boat, rb->options, flags, true),
                            .start = boat_start(*rb, start, body.from.lat, body.from.lon),
                            .land = land.get(),
                            .to = body.to,
                            .heading = heading,
                            .twa = twa,
                            .end = start + hours * 3600,
                            .clip = body.clip.value_or(true),
                            .auto_sail = rb->sail == 0,
                            .auto_tack = rb->tack == kTackFree};
    // The job is the same for all three, so the lines differ by their course alone and can be
    // compared.
    const ProjectionLine lines[] = {
        project_line(job, "heading", plans::HeldHeading{heading}),
        project_line(job, "twa", plans::HeldTwa{twa}),
        project_line(job, "greatCircle", plans::GreatCircle{body.to.lat, body.to.lon}),
    };

    Json out = Json::object();
    out["start"] = time_text(start);
    out["from"] = lat_lon(body.from);
    out["to"] = lat_lon(body.to);
    out["hours"] = hours;
    out["heading"] = heading;
    out["twa"] = twa;
    Json w = Json::object();
    w["twd"] = rounded(wind->twd, 1);
    w["tws"] = rounded(wind->tws, 2);
    out["wind"] = std::move(w);
    out["distance"] = rounded(geometry::distance_nm(body.from.lat, body.from.lon, body.to.lat, body.to.lon), 1);
    out["run"] = wind_source_json(chosen);
    // Null tells the page that the courses were sailed without a land index.
    out["land"] = land ? Json(land->source()) : Json(nullptr);
    Json array = Json::array();
    for (const ProjectionLine& l : lines) array.push_back(projection_line_json(l, start));
    out["lines"] = std::move(array);
    return out;
}

}  // namespace mrv::api
