/*
 * Builds the JSON answer for a finished route search, running no search itself. route_response
 * fills the top level and gets the via points, summary, points, isochrones and night part from
 * helpers that read the SearchResult. Isochrones of the final answer and live ones share one
 * thinning tolerance and one rounding. The objects are ordered_json, so keys come out in the order
 * they are assigned here. The context's boat has to be set for a route that has points.
 */
#include "api/routes/route_answer.hpp"

#include <cmath>

#include "api/time_text.hpp"
#include "boat/speed_model.hpp"
#include "geometry/geodesy.hpp"
#include "geometry/line_thinning.hpp"
#include "plans/order_counts.hpp"
#include "search/route_lines.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

// In degrees. Shared by answer_isochrones and thin_lines, so live and final isochrones are thinned
// alike.
constexpr double kThinTolerance = 0.02;

Json lat_lon(double lat, double lon) {
    Json o;
    o["lat"] = lat;
    o["lon"] = lon;
    return o;
}

// Each point is an array with the longitude first, unlike the lat/lon objects used for positions.
Json line_json(const geometry::LonLatLine& line) {
    Json out = Json::array();
    for (const geometry::LonLat& p : line) out.push_back(Json::array({p.lon, p.lat}));
    return out;
}

Json lines_json(const std::vector<geometry::LonLatLine>& lines) {
    Json out = Json::array();
    for (const auto& line : lines) out.push_back(line_json(line));
    return out;
}

// Changes the line in place, so it runs after thinning and splitting, which then work on full
// precision. Four decimals are steps of about 11 m in latitude.
void round_line(geometry::LonLatLine& line) {
    for (geometry::LonLat& p : line) p = {rounded(p.lon, 4), rounded(p.lat, 4)};
}

// Maps the foil factor from the range 1 to foil_gain onto 0 to 1: a gain of 1.04 and a factor of
// 1.01 give about 0.25. A gain of 1 or less returns 0 first, which also keeps the divisor above
// zero.
double foils_share(const boat::Boat& b, const search::RoutePoint& p, boat::Options options) {
    if (b.foil_gain <= 1) return 0;
    const double f = boat::foil_factor(b, float(p.twa), float(p.tws), options);
    return std::clamp((f - 1) / (double(b.foil_gain) - 1), 0.0, 1.0);
}

// The distance adds up rhumb legs between neighbouring points, so a single point gives 0.
// Maneuvers are counted by bit: a point that has both the tack and the sail change bit adds one to
// each count.
Json summary_json(const search::SearchResult& r, boat::Options options) {
    double distance = 0;
    std::uint64_t tacks = 0, gybes = 0, changes = 0;
    double charged = 0;
    for (std::size_t i = 0; i < r.points.size(); ++i) {
        const search::RoutePoint& p = r.points[i];
        if (i > 0) {
            const search::RoutePoint& q = r.points[i - 1];
            distance += geometry::rhumb(q.lat, q.lon, p.lat, p.lon).distance;
        }
        tacks += (p.maneuvers & search::kManeuverBitTack) ? 1 : 0;
        gybes += (p.maneuvers & search::kManeuverBitGybe) ? 1 : 0;
        changes += (p.maneuvers & search::kManeuverBitSailChange) ? 1 : 0;
        charged += p.penalty_added;
    }
    const bool autosail = (options & boat::kOptionAutosail) != 0;
    Json s;
    s["distance"] = rounded(distance, 1);
    // Infinity as the limit sets no cut-off time for the count.
    s["orders"] = plans::count_orders_before(r.points, autosail, std::numeric_limits<double>::infinity()).orders;
    s["tacks"] = tacks;
    s["gybes"] = gybes;
    s["sailChanges"] = changes;
    // Rounded once, after summing, so it can differ from the points' own "charged" values: two
    // penalties of 10.4 show as 10 each but total 21.
    s["penaltySeconds"] = std::round(charged);
    // An empty route has no last point to read; the JSON library writes the NaN as null.
    s["staminaEnd"] = r.points.empty() ? std::numeric_limits<double>::quiet_NaN() : rounded(r.points.back().stamina, 1);
    return s;
}

Json point_json(const search::RoutePoint& p, const boat::Boat& b, boat::Options options) {
    Json o;
    o["t"] = time_text(p.time);
    o["lat"] = rounded(p.lat, 5);
    o["lon"] = rounded(p.lon, 5);
    o["heading"] = rounded(p.heading, 1);
    o["twa"] = rounded(p.twa, 1);
    // Any order kind other than heading is reported as "twa".
    o["steer"] = p.order_kind == search::OrderKind::heading ? "heading" : "twa";
    o["tack"] = p.tack != 0 ? "starboard" : "port";
    o["sail"] = p.sail;
    o["speed"] = rounded(p.speed, 2);
    o["foils"] = rounded(foils_share(b, p, options), 3);
    o["twd"] = rounded(p.twd, 1);
    o["tws"] = rounded(p.tws, 2);
    o["maneuvers"] = maneuver_names(p.maneuvers);
    // "charged" is what was added at this point, "penalty" what is still running there.
    o["charged"] = std::round(p.penalty_added);
    o["penalty"] = std::round(p.penalty_left);
    o["stamina"] = rounded(p.stamina, 1);
    return o;
}

Json via_json(const search::SearchResult& r, const RouteAnswerContext& c) {
    Json out = Json::array();
    std::size_t next = 0;
    // Stops at the shorter list, so neither is read past its end.
    const std::size_t n = std::min(c.via_positions.size(), c.via_records.size());
    for (std::size_t i = 0; i < n; ++i) {
        const ViaRecord& v = c.via_records[i];
        const search::MarkCrossing* crossing = nullptr;
        // Crossings are matched by order, and a via point that is passed or beyond uses none up.
        // With the first of three passed, crossing 0 belongs to the second. Once the crossings run
        // out, the remaining points get null for "t" and "point".
        if (!v.passed && !v.beyond && next < r.crossings.size()) crossing = &r.crossings[next++];
        Json o;
        o["lat"] = c.via_positions[i].lat;
        o["lon"] = c.via_positions[i].lon;
        o["t"] = crossing ? Json(time_text(crossing->time)) : Json(nullptr);
        o["point"] = crossing ? Json(crossing->point) : Json(nullptr);
        if (v.gate) {
            o["gate"] = *v.gate;
            o["name"] = v.name.value_or("");
        }
        if (v.passed) o["passed"] = true;
        if (v.beyond) o["beyond"] = true;
        out.push_back(std::move(o));
    }
    return out;
}

Json answer_isochrones(const search::SearchResult& r, IsochroneChoice choice, const land::LandIndex* land,
                       const gates::ZoneSet* zones) {
    Json out = Json::array();
    if (choice == IsochroneChoice::none) return out;
    const bool split = land != nullptr || (zones != nullptr && !zones->zones().empty());
    // Entry 0 is left out, so a result with one isochrone or none gives an empty array.
    for (std::size_t k = 1; k < r.isochrones.size(); ++k) {
        const search::Isochrone& iso = r.isochrones[k];
        // Tests for whole hours of the time itself, not hours since the start: from a start at
        // 1800 s, the isochrone at 3600 s is kept with "hours" 0.5. Rounding to a second first
        // keeps a time such as 3599.9999.
        if (choice == IsochroneChoice::hourly && std::fmod(std::round(iso.time), 3600.0) != 0) continue;
        const std::vector<geometry::LonLatLine> cut =
            split ? search::split_lines_at_land(iso.nodes, land, zones) : search::isochrone_lines(iso.nodes);
        std::vector<geometry::LonLatLine> cut_lines;
        for (const geometry::LonLatLine& line : cut) {
            geometry::LonLatLine thin = geometry::thin_line(line, kThinTolerance);
            if (split) {
                // Split a second time because thinning drops points: the straight piece left
                // between two kept points can cross land or a zone that the fuller line went
                // around.
                search::split_line_at_land(thin, land, zones, cut_lines);
            } else {
                cut_lines.push_back(std::move(thin));
            }
        }
        for (geometry::LonLatLine& cut_line : cut_lines) round_line(cut_line);
        Json o;
        o["t"] = time_text(iso.time);
        o["hours"] = rounded((iso.time - r.start_time) / 3600, 3);
        o["lines"] = lines_json(cut_lines);
        out.push_back(std::move(o));
    }
    return out;
}

// Dereferences c.night, so the caller must have found it set, as route_response does.
Json night_json(const search::SearchResult& r, const RouteAnswerContext& c) {
    const search::NightRule& rule = *c.night;
    Json windows = Json::array();
    for (const search::NightWindow& w : rule.windows) {
        Json o;
        o["from"] = time_text(w.start);
        o["to"] = time_text(w.end);
        windows.push_back(std::move(o));
    }
    const plans::OrdersInside inside =
        plans::count_orders_inside(rule.windows, r.points, (c.options & boat::kOptionAutosail) != 0);
    Json out;
    out["windows"] = std::move(windows);
    out["orders"] = rule.orders ? Json(*rule.orders) : Json(nullptr);
    out["ordersInside"] = inside.orders;
    out["sailChangesInside"] = inside.sail_changes;
    if (c.comparison) {
        const search::SearchResult& w = *c.comparison;
        Json without;
        without["status"] = search::end_reason_text(w.reason);
        without["end"] = time_text(w.end_time);
        without["hours"] = rounded((w.end_time - w.start_time) / 3600, 3);
        without["toGo"] = rounded(w.to_go, 1);
        out["without"] = std::move(without);
        // `by_hand` is whether the comparison search arrived. The cost is in minutes when both
        // arrived and in distance to go when neither did; with one arrival the two figures don't
        // compare, so just the two flags are given. An end 1800 s after the comparison's gives 30
        // minutes; a negative value means the route was ahead.
        const bool arrived = r.reason == search::EndReason::Arrived;
        const bool by_hand = w.reason == search::EndReason::Arrived;
        Json cost;
        if (arrived && by_hand) {
            cost["minutes"] = rounded((r.end_time - w.end_time) / 60, 1);
        } else if (!arrived && !by_hand) {
            cost["toGo"] = rounded(r.to_go - w.to_go, 1);
        } else {
            cost["arrives"] = arrived;
            cost["arrivesByHand"] = by_hand;
        }
        out["cost"] = std::move(cost);
    }
    return out;
}

}  // namespace

Json maneuver_names(std::uint8_t bits) {
    Json out = Json::array();
    if (bits & search::kManeuverBitTack) out.push_back("tack");
    if (bits & search::kManeuverBitGybe) out.push_back("gybe");
    if (bits & search::kManeuverBitSailChange) out.push_back("sailChange");
    return out;
}

// NaN stays NaN. With one decimal, -0.25 becomes -2.5, then -3, so -0.3.
double rounded(double x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(x * scale) / scale;
}

Json route_response(const search::SearchResult& r, const RouteAnswerContext& c, const land::LandIndex* land,
                    const gates::ZoneSet* zones) {
    Json a;
    a["id"] = c.id;
    a["status"] = search::end_reason_text(r.reason);
    a["start"] = time_text(r.start_time);
    a["end"] = time_text(r.end_time);
    a["hours"] = rounded((r.end_time - r.start_time) / 3600, 3);
    a["toGo"] = rounded(r.to_go, 1);
    // Taken from the first route point, so it is null for an empty route.
    a["from"] = r.points.empty() ? Json(nullptr) : lat_lon(r.points.front().lat, r.points.front().lon);
    a["to"] = lat_lon(c.destination.lat, c.destination.lon);
    a["radius"] = c.radius;
    a["destRadius"] = c.destination_radius;
    a["race"] = c.race ? Json(*c.race) : Json(nullptr);
    a["via"] = via_json(r, c);
    a["noStamina"] = c.no_stamina;
    a["substep"] = rounded(c.substep, 2);
    a["destOnLand"] = c.dest_on_land;
    a["boat"] = c.boat ? c.boat->entry.id : std::string();
    a["options"] = boat::option_letters(c.options);
    a["gameRules"] = c.game_rules;
    a["land"] = c.land ? Json(*c.land) : Json(nullptr);
    a["run"] = c.wind ? wind_source_json(*c.wind) : Json(nullptr);
    a["summary"] = summary_json(r, c.options);
    Json points = Json::array();
    for (const search::RoutePoint& p : r.points) points.push_back(point_json(p, *c.boat, c.options));
    a["points"] = std::move(points);
    a["isochrones"] = answer_isochrones(r, c.isochrones, land, zones);
    Json stats;
    stats["steps"] = r.isochrones_computed;
    stats["candidates"] = r.candidates_sailed;
    stats["nodes"] = r.states_kept;
    stats["millis"] = rounded(r.time_taken_ms, 1);
    a["stats"] = std::move(stats);
    // The key is absent without a night rule, whereas "race", "land" and "run" are present as null
    // when unset.
    if (c.night) a["night"] = night_json(r, c);
    return a;
}

// "hours" counts from `origin` in seconds: a time 5400 s after it gives 1.5.
Json isochrone_json(const search::IsochroneLines& isochrone, double origin) {
    Json o;
    o["t"] = time_text(isochrone.time);
    o["hours"] = rounded((isochrone.time - origin) / 3600, 3);
    o["lines"] = lines_json(thin_lines(isochrone.lines));
    return o;
}

std::vector<geometry::LonLatLine> thin_lines(const std::vector<geometry::LonLatLine>& lines) {
    std::vector<geometry::LonLatLine> out;
    out.reserve(lines.size());
    for (const geometry::LonLatLine& line : lines) {
        // Thins first, then rounds the new line inside `out`, so the caller's lines keep their
        // points and precision.
        out.push_back(geometry::thin_line(line, kThinTolerance));
        round_line(out.back());
    }
    return out;
}

}  // namespace mrv::api
