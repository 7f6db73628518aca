/*
 * Reads a posted body into plain structs, checks them against one race and gives back the zones
 * alone. check_zones_post drives it: the byte limit comes first, then the strict read through the
 * nested records, then the leg's id, start and checkpoints, then the zones' counts and
 * coordinates. It stops at the first fault, so an error names one thing even when several are
 * wrong. The race is only read, and nothing is kept between calls but the records, which are built
 * once and shared.
 */
#include "api/files/zones_post.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "base/json_reader.hpp"
#include "base/text_forms.hpp"

namespace mrv::api {

namespace {

// Degrees as posted. The record asks only for numbers; the range is checked afterwards by
// check_place.
struct PostedPoint {
    double lat = 0;
    double lon = 0;
};

struct PostedCheckpoint {
    std::uint32_t group = 0;
    PostedPoint start;
    PostedPoint end;
};

struct PostedZone {
    std::vector<PostedPoint> vertices;
};

// date counts whole milliseconds since the clock's epoch, the unit whole_millis gives for the
// race's own start.
struct PostedStart {
    std::int64_t date = 0;
    double lat = 0;
    double lon = 0;
};

struct PostedLegId {
    std::uint32_t race_id = 0;
    std::uint32_t num = 0;
};

struct PostedLeg {
    PostedLegId id;
    PostedStart start;
    std::vector<PostedCheckpoint> checkpoints;
    std::vector<PostedZone> zones;
};

struct ZonesPost {
    PostedLeg leg;
};

// Used by every record below, so a key that no record lists is refused at whatever depth it
// stands. A key added to the posted form needs a member and a record entry here first.
constexpr auto kStrict = json::UnknownKeys::refuse;

// A function-local static is built on the first call, once even with several threads. Because an
// outer record calls the inner one's function, the inner record is built before it is needed.
const json::Record<PostedPoint>& point_record() {
    static const auto record = json::Record<PostedPoint>("PostedPoint", kStrict)
                                   .required("lat", &PostedPoint::lat, json::number())
                                   .required("lon", &PostedPoint::lon, json::number());
    return record;
}

const json::Record<PostedCheckpoint>& checkpoint_record() {
    static const auto record = json::Record<PostedCheckpoint>("PostedCheckpoint", kStrict)
                                   .required("group", &PostedCheckpoint::group, json::integer<std::uint32_t>())
                                   .required("start", &PostedCheckpoint::start, point_record())
                                   .required("end", &PostedCheckpoint::end, point_record());
    return record;
}

const json::Record<PostedZone>& zone_record() {
    static const auto record =
        json::Record<PostedZone>("PostedZone", kStrict)
            .required("vertices", &PostedZone::vertices, json::list_of<PostedPoint>(point_record()));
    return record;
}

const json::Record<PostedStart>& start_record() {
    static const auto record = json::Record<PostedStart>("PostedStart", kStrict)
                                   .required("date", &PostedStart::date, json::integer<std::int64_t>())
                                   .required("lat", &PostedStart::lat, json::number())
                                   .required("lon", &PostedStart::lon, json::number());
    return record;
}

const json::Record<PostedLegId>& leg_id_record() {
    static const auto record = json::Record<PostedLegId>("PostedLegId", kStrict)
                                   .required("race_id", &PostedLegId::race_id, json::integer<std::uint32_t>())
                                   .required("num", &PostedLegId::num, json::integer<std::uint32_t>());
    return record;
}

// Two posted keys differ from their members: "_id" fills id and "restrictedZones" fills zones.
const json::Record<PostedLeg>& leg_record() {
    static const auto record =
        json::Record<PostedLeg>("PostedLeg", kStrict)
            .required("_id", &PostedLeg::id, leg_id_record())
            .required("start", &PostedLeg::start, start_record())
            .required("checkpoints", &PostedLeg::checkpoints, json::list_of<PostedCheckpoint>(checkpoint_record()))
            .required("restrictedZones", &PostedLeg::zones, json::list_of<PostedZone>(zone_record()));
    return record;
}

const json::Record<ZonesPost>& post_record() {
    static const auto record =
        json::Record<ZonesPost>("ZonesPost", kStrict).required("leg", &ZonesPost::leg, leg_record());
    return record;
}

// The limits themselves count as places: latitude 90 and longitude -180 pass, 180.5 does not.
// Longitudes are not wrapped here.
bool sound(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90 && std::abs(lon) <= 180;
}

// An empty result is success, so callers test it with "!" to find the fault. The label tells the
// poster which place was meant.
Result<void> check_place(double lat, double lon, std::string_view label) {
    if (sound(lat, lon)) return {};
    return fail("{}: {}, {} is no place (latitude within \u00b190\u00b0, longitude within \u00b1180\u00b0)", label,
                plain_number(lat), plain_number(lon));
}

// Strictly less than the tolerance: 45.0004 is near 45, 45.002 is not.
bool near(double a, double b) { return std::abs(a - b) < kPlaceTolerance; }

// Rounds down to the whole millisecond, before the epoch too, so a race start with a finer
// fraction can still equal the posted integer: 1.9996 s gives 1999.
std::int64_t whole_millis(Instant t) {
    return std::chrono::floor<std::chrono::milliseconds>(t).time_since_epoch().count();
}

// Takes the list by value, since it sorts it and the caller's leg must stay as posted. The race's
// gates are not sorted, so a match needs them in ascending group order already.
bool same_checkpoints(std::vector<PostedCheckpoint> posted, const boat::Race& race) {
    // Stable, so checkpoints of one group keep their posted order: groups 2, 1, 1 become 1, 1, 2
    // with the two 1s as they came. That order must then be the race's own.
    std::stable_sort(posted.begin(), posted.end(),
                     [](const PostedCheckpoint& a, const PostedCheckpoint& b) { return a.group < b.group; });
    // Has to come before the loop, which indexes race.gates by the posted list's positions.
    if (posted.size() != race.gates.size()) return false;
    for (std::size_t i = 0; i < posted.size(); ++i) {
        const auto& c = posted[i];
        const auto& g = race.gates[i];
        if (c.group != g.group || !near(c.start.lat, g.from.lat) || !near(c.start.lon, g.from.lon) ||
            !near(c.end.lat, g.to.lat) || !near(c.end.lon, g.to.lon)) {
            return false;
        }
    }
    return true;
}

}  // namespace

Result<std::vector<boat::RaceZone>> check_zones_post(std::string_view body, const boat::Race& race) {
    // Tested before parsing, so an oversized body costs no parse and no memory for its lists.
    if (body.size() > kZonesBodyLimit) return fail("the body is {} bytes: {} at most", body.size(), kZonesBodyLimit);
    auto read = json::read_json(body, post_record());
    if (!read) return fail("the body is not a leg's zones: {}", read.error().text());
    const PostedLeg& leg = read->leg;

    // The race's id is the two numbers joined by an underscore: race_id 779 and num 1 must give
    // "779_1".
    const std::string leg_id = fmt::format("{}_{}", leg.id.race_id, leg.id.num);
    if (leg_id != race.id) return fail("the leg is {}, not {}", leg_id, race.id);
    if (auto bad = check_place(leg.start.lat, leg.start.lon, "the start"); !bad) return fail(std::move(bad.error()));
    // The place may differ by less than the tolerance, but the time must match to the millisecond.
    if (!near(leg.start.lat, race.start.lat) || !near(leg.start.lon, race.start.lon) ||
        leg.start.date != whole_millis(race.start_time)) {
        return fail("the leg's start is not the race's");
    }

    if (leg.checkpoints.size() > kMaxPostedCheckpoints) {
        return fail("{} checkpoints: {} at most", leg.checkpoints.size(), kMaxPostedCheckpoints);
    }
    // Every end is checked before the comparison, so an impossible coordinate is reported by its
    // checkpoint's number, counted from 1, and not as a mere mismatch.
    for (std::size_t i = 0; i < leg.checkpoints.size(); ++i) {
        const auto& c = leg.checkpoints[i];
        if (auto bad = check_place(c.start.lat, c.start.lon, fmt::format("checkpoint {}'s start", i + 1)); !bad) {
            return fail(std::move(bad.error()));
        }
        if (auto bad = check_place(c.end.lat, c.end.lon, fmt::format("checkpoint {}'s end", i + 1)); !bad) {
            return fail(std::move(bad.error()));
        }
    }
    if (!same_checkpoints(leg.checkpoints, race)) return fail("the leg's checkpoints are not the race's");

    if (leg.zones.size() > kMaxPostedZones) return fail("{} zones: {} at most", leg.zones.size(), kMaxPostedZones);
    // The total has its own limit because the others do not imply it: 200 zones of 10,000 vertices
    // would be 2,000,000. It is checked before any zone is built.
    std::size_t vertices = 0;
    for (const auto& zone : leg.zones) vertices += zone.vertices.size();
    if (vertices > kMaxPostedVertices) return fail("{} vertices in all: {} at most", vertices, kMaxPostedVertices);

    std::vector<boat::RaceZone> zones;
    zones.reserve(leg.zones.size());
    for (std::size_t i = 0; i < leg.zones.size(); ++i) {
        const auto& posted = leg.zones[i].vertices;
        // Fewer than three points enclose no area. A closing vertex that repeats the first is
        // counted and kept like the others.
        if (posted.size() < 3 || posted.size() > kMaxZoneVertices) {
            return fail("zone {} has {} vertices: 3 to {}", i + 1, posted.size(), kMaxZoneVertices);
        }
        boat::RaceZone zone;
        zone.points.reserve(posted.size());
        const std::string label = fmt::format("zone {}", i + 1);
        for (const auto& v : posted) {
            if (auto bad = check_place(v.lat, v.lon, label); !bad) return fail(std::move(bad.error()));
            zone.points.push_back({.lat = v.lat, .lon = v.lon});
        }
        zones.push_back(std::move(zone));
    }
    // A leg without zones gives an empty list, which is a success and not a fault.
    return zones;
}

}  // namespace mrv::api
