/*
 * Sails a job's programme and turns the resulting records into the JSON answer. sail_body first
 * replays the held route's own orders, if there are any, then sails the programme and passes both
 * tracks to sail_answer. That walks the records once, feeding the totals, the lists of changes and
 * maneuvers and the closest sail margin, while only some records become points. The helpers before
 * it work out the margins to another sail and the comparison with the route. Nothing is kept
 * between jobs.
 */
#include "api/routes/sail_simulation.hpp"

#include <cmath>
#include <limits>

#include "api/routes/route_answer.hpp"
#include "api/time_text.hpp"
#include "base/fatal.hpp"
#include "boat/options.hpp"
#include "gates/gate_lines.hpp"
#include "geometry/geodesy.hpp"
#include "plans/sail_crossovers.hpp"
#include "plans/sail_step.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

constexpr double kMarginSpan = 45;  // degrees searched either side for another best sail
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Without a default, a compiler can warn when an end is added to the enum; `length` breaks out to
// the shared return.
const char* end_text(plans::SailEnd end) {
    switch (end) {
        case plans::SailEnd::land: return "land";
        case plans::SailEnd::wind: return "wind";
        case plans::SailEnd::length: break;
    }
    return "length";
}

// `deg` is a distance to the crossover, not the boat's angle: a smaller one counts as nearer.
struct Margin {
    double deg = 0;
    std::uint8_t sail = 0;
};

// A side is none when no other sail was found there within the searched span.
struct Margins {
    std::optional<Margin> lower;
    std::optional<Margin> higher;

    // The nearer side; the lower one on a tie.
    [[nodiscard]] std::optional<Margin> nearest() const {
        if (lower && higher) return higher->deg < lower->deg ? higher : lower;
        return lower ? lower : higher;
    }
};

// A point without wind is measured at a tws of 0, so the start record alone says little about its
// margins.
Margins margins_of(const search::BoatSetup& setup, const search::ProjectionPoint& p) {
    const double tws = p.wind ? p.wind->tws : 0.0;
    const plans::SailCrossovers c = plans::sail_crossovers(setup, p.state.twa, tws, kMarginSpan);
    Margins m;
    if (c.sail_below) m.lower = Margin{c.below, boat::sail_id(*c.sail_below)};
    if (c.sail_above) m.higher = Margin{c.above, boat::sail_id(*c.sail_above)};
    return m;
}

// None becomes a JSON null, so the key is present either way.
Json margin_json(const std::optional<Margin>& m) {
    if (!m) return nullptr;
    Json o = Json::object();
    o["deg"] = rounded(m->deg, 1);
    o["sail"] = m->sail;
    return o;
}

// NM to the route's finish: the nearest of the gate group's lines, or the destination.
double to_finish(const SailRoutePart& route, double lat, double lon) {
    if (route.finish) {
        // NaN rather than 0, which would read as having arrived; it carries through the
        // subtraction in versus_route.
        if (!route.finish->lines || route.finish->lines->empty()) return kNotANumber;
        return gates::gate_group_distance(*route.finish, lat, lon);
    }
    return geometry::distance_nm(lat, lon, route.destination_lat, route.destination_lon);
}

// Compares the boat with the route's point nearest in time, not in place. `behind` is the
// difference of their distances to the finish: 120.5 NM against 118.2 gives 2.3, and a negative
// value means the boat is ahead. The track must not be empty, as its first point is the opening
// candidate.
Json versus_route(const SailRoutePart& route, std::span<const search::ProjectionPoint> track,
                  const search::SailState& at) {
    const search::ProjectionPoint* nearest = &track.front();
    for (const search::ProjectionPoint& p : track) {
        // Strictly less, so of two points equally far in time the earlier one in the track stays.
        if (std::fabs(p.state.time - at.time) < std::fabs(nearest->state.time - at.time)) nearest = &p;
    }
    const search::SailState& r = nearest->state;
    Json o = Json::object();
    o["behind"] = rounded(to_finish(route, at.lat, at.lon) - to_finish(route, r.lat, r.lon), 2);
    o["apart"] = rounded(geometry::distance_nm(at.lat, at.lon, r.lat, r.lon), 2);
    return o;
}

}  // namespace

// `route` may be null and `route_track` empty; either leaves `versusRoute` out of the points.
// Records must hold at least the start, since front() and back() are read below.
Json sail_answer(const search::BoatSetup& setup, const plans::SailTrack& track, double every,
                 const SailRoutePart* route, std::span<const search::ProjectionPoint> route_track) {
    const auto& records = track.records;
    expect(!records.empty(), "a simulation has its start");
    Json points = Json::array();
    Json changes = Json::array();
    Json maneuvers = Json::array();
    double lost = 0;
    double slowed = 0;
    double distance = 0;
    std::optional<Margin> closest;
    double closest_time = 0;

    for (std::size_t i = 0; i < records.size(); ++i) {
        const search::ProjectionPoint& r = records[i];
        // The start record carries neither wind nor speed: it is shown with the first step's.
        const search::ProjectionPoint& p = i == 0 && records.size() > 1 ? records[1] : r;
        // For the start this uses the first step's record, like the wind and speed shown with it.
        const Margins margins = margins_of(setup, p);
        distance += r.distance;
        if (i >= 1) {
            const search::ProjectionPoint& q = records[i - 1];
            const double dt = r.state.time - q.state.time;
            // NM lost in the step: what its speed would have covered less what was sailed. A 60 s
            // step at 12 knots could cover 0.2 NM; if it sailed 0.14, then 0.06 is lost and the
            // whole 60 s count as slowed.
            const double w = dt * r.speed / 3600 - r.distance;
            // The small threshold keeps floating-point noise from counting a full step as slowed.
            if (w > 0.000000001) {
                lost += w;
                slowed += dt;
            }
            // Strictly less, so the first of equally close moments is kept. Steps with no other
            // sail in reach leave the closest as it was.
            if (const auto near = margins.nearest(); near && (!closest || near->deg < closest->deg)) {
                closest = near;
                closest_time = q.state.time;
            }
            // The penalty belongs to the step as a whole: one that both tacks and changes sail
            // lists the same seconds in both arrays, so the two must not be summed.
            const double seconds = std::round(r.penalty_added);
            if ((r.maneuvers & 4) != 0) {
                Json c = Json::object();
                // Changes happen as the step begins, hence the time and old sail of the previous
                // record and the new sail of this one.
                c["time"] = time_text(q.state.time);
                c["from"] = q.state.sail;
                c["to"] = r.state.sail;
                c["seconds"] = seconds;
                changes.push_back(std::move(c));
            }
            for (const auto& [bit, kind] : {std::pair{1, "tack"}, std::pair{2, "gybe"}}) {
                if ((r.maneuvers & bit) == 0) continue;
                Json m = Json::object();
                m["time"] = time_text(q.state.time);
                m["kind"] = kind;
                m["seconds"] = seconds;
                maneuvers.push_back(std::move(m));
            }
        }
        // The small addition catches a time just under a multiple: with `every` 300, 599.9999995
        // becomes 600.0000005 and leaves almost nothing over, where the bare remainder would be
        // nearly 300.
        const bool on_every = std::fmod(r.state.time + 0.000001, every) < 0.001;
        // The first and last records are shown whatever their time. The skip comes after the sums
        // and lists above, so hidden records still count in them.
        if (i != 0 && i + 1 != records.size() && !on_every) continue;
        Json o = Json::object();
        o["time"] = time_text(r.state.time);
        o["lat"] = rounded(r.state.lat, 5);
        o["lon"] = rounded(r.state.lon, 5);
        // Heading, twa, wind, sail and speed come from `p`, while time, position, penalty and
        // stamina come from `r`; the two differ only at the start.
        o["heading"] = rounded(p.state.heading, 1);
        o["twa"] = rounded(p.state.twa, 1);
        o["twd"] = p.wind ? rounded(p.wind->twd, 1) : 0.0;
        o["tws"] = p.wind ? rounded(p.wind->tws, 2) : 0.0;
        o["sail"] = p.state.sail;
        o["speed"] = rounded(p.speed, 2);
        o["penalty"] = std::round(r.state.penalty_left);
        o["stamina"] = rounded(r.state.stamina, 1);
        Json margin = Json::object();
        margin["lower"] = margin_json(margins.lower);
        margin["higher"] = margin_json(margins.higher);
        o["margin"] = std::move(margin);
        if (route != nullptr && !route_track.empty()) o["versusRoute"] = versus_route(*route, route_track, r.state);
        points.push_back(std::move(o));
    }

    Json out = Json::object();
    out["start"] = time_text(records.front().state.time);
    out["end"] = end_text(track.end);
    out["hours"] = rounded((records.back().state.time - records.front().state.time) / 3600, 3);
    out["distance"] = rounded(distance, 2);
    out["points"] = std::move(points);
    out["changes"] = std::move(changes);
    out["maneuvers"] = std::move(maneuvers);
    // Seconds become minutes here; `lost` stays in NM.
    out["slowed"] = rounded(slowed / 60, 1);
    out["lost"] = rounded(lost, 2);
    if (closest) {
        Json c = Json::object();
        c["deg"] = rounded(closest->deg, 1);
        c["time"] = time_text(closest_time);
        c["sail"] = closest->sail;
        out["closest"] = std::move(c);
    } else {
        out["closest"] = nullptr;
    }
    out["stopped"] = track.stopped ? Json(*track.stopped) : Json(nullptr);
    return out;
}

// The job is only read, and the pointer to its route passed on below is valid for as long as the
// job is.
Json sail_body(const SailJob& job) {
    const bool autosail = (job.setup.options & boat::kOptionAutosail) != 0;
    std::vector<search::ProjectionPoint> route_track;
    // An empty route is skipped: points.size() - 1 would wrap round and front() would have nothing
    // to return.
    if (job.route && !job.route->points.empty()) {
        const std::vector<search::RoutePoint>& points = job.route->points;
        std::vector<plans::ProgramOrder> own;
        own.reserve(points.size());
        // The last point is left out of the orders. A route of a single point gives an empty span
        // and is sailed on its first setting alone.
        plans::program_orders_into(std::span(points).first(points.size() - 1), autosail, own);
        const search::RoutePoint& first = points.front();
        const bool by_heading = first.order_kind == search::OrderKind::heading;
        // The replay uses the job's wind without the offset, so the comparison is with the route
        // as sailed in the unshifted forecast.
        plans::SailRun replayed = plans::sail_step(job.setup, job.wind, job.start,
                                                   by_heading ? search::OrderKind::heading : search::OrderKind::twa,
                                                   by_heading ? first.heading : first.twa, own, job.end, 60);
        expect(!replayed.points.empty(), "a simulation has its start");
        route_track = std::move(replayed.points);
    }
    // Only the programme itself is sailed in the shifted wind.
    const wind::WindSource wind = job.offset ? wind::WindSource::offset(job.wind, job.offset->fade, job.offset->tws,
                                                                        job.offset->twd, job.offset_start)
                                             : job.wind;
    const plans::SailTrack track = plans::sail_run(job.setup, wind, job.land.get(), job.start, job.auto_sail,
                                                   job.auto_tack, job.first_kind, job.first_value, job.orders, job.end);
    return sail_answer(job.setup, track, job.every, job.route ? &*job.route : nullptr, route_track);
}

}  // namespace mrv::api
