/*
 * Turns one leg of JSON into a Race and passes it through check_race before handing it out.
 * race_from_leg calls one small reader per part of the leg; optional parts that are missing stay
 * empty, while a missing required part ends the import with an error. What is dropped or
 * simplified does not fail but adds a line to the notes. The order of the readers therefore
 * decides both which fault is reported first and how the notes are ordered.
 */
#include "boat/race_leg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/text_forms.hpp"
#include "base/unicode_trim.hpp"

namespace mrv::boat {
namespace {

using nlohmann::json;

// The note in leg_course spells this number out, so the two have to change together.
constexpr std::size_t kMaxCoursePoints = 1000;

// The member `key` of an object; null for anything else or a missing key.
const json* member(const json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(key);
    // The pointer leads into `value` and lasts only as long as that does. A key holding JSON null
    // gives a pointer to that null value, not nullptr, which is why callers also test the type.
    return it == value.end() ? nullptr : &*it;
}

// A non-negative JSON integer as its low 32 bits; a fraction, a negative value or anything
// else gives none.
std::optional<std::uint32_t> low_u32(const json* value) {
    if (value == nullptr) return std::nullopt;
    // The cast works modulo 2^32: 4 294 967 297 becomes 1, and 4 294 967 296 becomes 0, which
    // check_gates refuses as a group.
    if (value->is_number_unsigned()) return static_cast<std::uint32_t>(value->get<std::uint64_t>());
    // This test is also true for unsigned numbers, so it has to come second. The parser stores
    // non-negative integers as unsigned; a signed one that is not negative comes from JSON built
    // in code.
    if (value->is_number_integer()) {
        const std::int64_t v = value->get<std::int64_t>();
        if (v >= 0) return static_cast<std::uint32_t>(v);
    }
    return std::nullopt;
}

// Unlike low_u32, this refuses what does not fit instead of wrapping: 2^63 gives none. Negative
// values pass, since place_time accepts dates before 1970.
std::optional<std::int64_t> as_i64(const json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) {
        const std::uint64_t v = value->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    return std::nullopt;
}

Result<Side> checkpoint_side(const json& cp, const std::string& label) {
    const json* side = member(cp, "side");
    // A side that is missing or not a string means any; only a string outside the known words is
    // an error.
    if (side == nullptr || !side->is_string()) return Side::any;
    const auto& text = side->get_ref<const std::string&>();
    if (text == "port") return Side::port;
    if (text == "stbd" || text == "starboard") return Side::starboard;
    if (text == "any") return Side::any;
    return fail("{}'s side {}: port, stbd or any", label, text);
}

std::optional<std::string> trimmed_name(const json& value) {
    const json* name = member(value, "name");
    if (name == nullptr || !name->is_string()) return std::nullopt;
    const std::string_view t = trim_unicode(name->get_ref<const std::string&>());
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

// `number` is the place in the leg's own list, counted from 1 before leg_gates sorts, so messages
// point at the checkpoint as the leg gives it.
Result<Gate> checkpoint_gate(const json& cp, std::size_t number, std::vector<std::string>& notes) {
    const std::string label = fmt::format("checkpoint {}", number);
    if (!cp.is_object()) return fail("{} has no group", label);
    Gate gate;
    auto side = checkpoint_side(cp, label);
    if (!side) return std::unexpected(side.error());
    gate.side = *side;
    gate.name = trimmed_name(cp);
    // The name has to be read before this, because the note quotes it.
    if (cp.contains("cvo")) {
        notes.push_back(fmt::format("{} ({}): its `cvo` key, not understood; imported as a line like the others", label,
                                    gate.name ? *gate.name : std::string("no name")));
    }
    const auto group = low_u32(member(cp, "group"));
    if (!group) return fail("{} has no group", label);
    gate.group = *group;
    auto from = json_point(member(cp, "start"), label + "'s start");
    if (!from) return std::unexpected(from.error());
    auto to = json_point(member(cp, "end"), label + "'s end");
    if (!to) return std::unexpected(to.error());
    gate.from = *from;
    gate.to = *to;
    // These three are optional: a missing member or one of the wrong type leaves the default of
    // Gate, so a checkpoint without `engine` is enforced.
    if (const json* d = member(cp, "display"); d != nullptr && d->is_string()) gate.display = d->get<std::string>();
    if (const json* e = member(cp, "engine"); e != nullptr && e->is_boolean()) gate.enforced = e->get<bool>();
    if (const json* r = member(cp, "rhumb"); r != nullptr && r->is_boolean()) gate.rhumb = r->get<bool>();
    return gate;
}

Result<std::vector<Gate>> leg_gates(const json& leg, std::vector<std::string>& notes) {
    std::vector<Gate> gates;
    const json* cps = member(leg, "checkpoints");
    if (cps == nullptr || !cps->is_array()) return gates;
    for (std::size_t i = 0; i < cps->size(); ++i) {
        auto gate = checkpoint_gate((*cps)[i], i + 1, notes);
        if (!gate) return std::unexpected(gate.error());
        gates.push_back(std::move(*gate));
    }
    // check_gates demands ascending groups. The sort must be stable because course_by_marks takes
    // the first enforced gate of a group: with two gates A and B in group 1, the list 2, 1A, 1B
    // becomes 1A, 1B, 2.
    std::stable_sort(gates.begin(), gates.end(), [](const Gate& a, const Gate& b) { return a.group < b.group; });
    return gates;
}

Result<std::vector<RaceZone>> leg_zones(const json& leg) {
    std::vector<RaceZone> zones;
    const json* list = member(leg, "restrictedZones");
    if (list == nullptr || !list->is_array()) return zones;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& z = (*list)[i];
        const json* vertices = member(z, "vertices");
        // No list at all means no zones, but a listed zone without vertices is an error, as
        // dropping it would let a route cross it unnoticed. The minimum of three points is left to
        // check_race.
        if (vertices == nullptr || !vertices->is_array()) return fail("restricted zone {} has no vertices", i + 1);
        RaceZone zone;
        const std::string label = fmt::format("restricted zone {}", i + 1);
        for (const json& v : *vertices) {
            auto p = json_point(&v, label);
            if (!p) return std::unexpected(p.error());
            zone.points.push_back(*p);
        }
        if (const json* n = member(z, "name"); n != nullptr && n->is_string()) zone.name = n->get<std::string>();
        zones.push_back(std::move(zone));
    }
    return zones;
}

// The drawn course, kept only when every point is a sound place and there are at most 1 000.
std::vector<LatLon> leg_course(const json& leg, std::vector<std::string>& notes) {
    const json* list = member(leg, "course");
    if (list == nullptr || !list->is_array()) return {};
    std::vector<LatLon> course;
    // A list that is too long fails here, before any point is read; the loop then ends at the
    // first bad point.
    bool sound = list->size() <= kMaxCoursePoints;
    for (std::size_t i = 0; sound && i < list->size(); ++i) {
        // The label is empty because the error text is thrown away; one note covers the whole
        // course.
        auto p = json_point(&(*list)[i], "");
        sound = p && is_sound_place(*p);
        if (sound) course.push_back(*p);
    }
    if (!sound) {
        notes.emplace_back(
            "the drawn course: a point that is no place, or more than 1 000 points; the course goes by the marks");
        return {};
    }
    // One point makes no line, so it is dropped without a note and course_nm goes by the marks.
    if (course.size() < 2) return {};
    return course;
}

// Ice limits that leave the poles: an object whose `lat` is a number strictly within ±90.
bool has_ice_limits(const json& leg) {
    const json* ice = member(leg, "ice_limits");
    if (ice == nullptr) return false;
    for (const char* key : {"north", "south"}) {
        const json* list = member(*ice, key);
        if (list == nullptr || !list->is_array()) continue;
        for (const json& p : *list) {
            const json* lat = member(p, "lat");
            // One such point in either list settles it: latitudes 90, 90, 75 give true at the
            // third.
            if (lat != nullptr && lat->is_number() && std::fabs(lat->get<double>()) < 90.0) return true;
        }
    }
    return false;
}

std::optional<std::uint32_t> leg_polar_id(const json& leg) {
    const json* boat = member(leg, "boat");
    const json* id = boat != nullptr ? member(*boat, "polar_id") : nullptr;
    // The leg's own id is used only when the boat has no `polar_id` key. A boat id that is present
    // but unusable gives none, with no second try.
    if (id == nullptr) id = member(leg, "polar_id");
    return low_u32(id);
}

std::optional<std::string> leg_wind_grid(const json& leg) {
    const json* grid = member(leg, "gfsWinds");
    if (grid == nullptr) return std::nullopt;
    if (grid->is_string()) return grid->get<std::string>();
    if (grid->is_number()) return plain_number(grid->get<double>());
    return std::nullopt;
}

}  // namespace

Result<LatLon> json_point(const json* value, std::string_view label) {
    const json* lat = value != nullptr ? member(*value, "lat") : nullptr;
    if (lat == nullptr || !lat->is_number()) return fail("{} has no lat", label);
    // A null `value` leaves `lat` null and has returned above, so it can be dereferenced here.
    const json* lon = member(*value, "lon");
    if (lon == nullptr || !lon->is_number()) return fail("{} has no lon", label);
    return LatLon{lat->get<double>(), lon->get<double>()};
}

Result<Instant> place_time(const json& value, std::string_view label) {
    const auto ms = as_i64(member(value, "date"));
    if (!ms) return fail("{} has no date", label);
    // Floor division keeps the millisecond remainder non-negative for times before 1970.
    std::int64_t secs = *ms / 1000;
    std::int64_t rem = *ms % 1000;
    // Integer division truncates toward zero, so -1 ms first gives 0 s and -1 ms; the correction
    // makes it -1 s and 999 ms.
    if (rem < 0) {
        secs -= 1;
        rem += 1000;
    }
    std::int64_t nanos = 0;
    // 64-bit nanoseconds reach only about 292 years either side of 1970, far less than 64-bit
    // milliseconds. The builtins return true on overflow, which in plain signed arithmetic would
    // be undefined.
    if (__builtin_mul_overflow(secs, std::int64_t{1'000'000'000}, &nanos) ||
        __builtin_add_overflow(nanos, rem * 1'000'000, &nanos)) {
        return fail("{}'s date {} is not a time", label, *ms);
    }
    return Instant(std::chrono::nanoseconds(nanos));
}

Result<LegRace> race_from_leg(const json& leg, std::string_view id, std::optional<std::string> name,
                              std::vector<std::string> boats) {
    // Both ends are looked for before either is read, so a missing end is reported ahead of a
    // faulty start.
    if (member(leg, "start") == nullptr) return fail("the leg has no start");
    const json* end = member(leg, "end");
    if (end == nullptr) return fail("the leg has no end");
    const json& start = *member(leg, "start");

    LegRace out;
    Race& race = out.race;
    auto start_place = json_point(&start, "the start");
    if (!start_place) return std::unexpected(start_place.error());
    auto finish = json_point(end, "the end");
    if (!finish) return std::unexpected(finish.error());
    race.start = *start_place;
    race.finish = *finish;

    auto gates = leg_gates(leg, out.notes);
    if (!gates) return std::unexpected(gates.error());
    race.gates = std::move(*gates);
    auto zones = leg_zones(leg);
    if (!zones) return std::unexpected(zones.error());
    race.zones = std::move(*zones);
    race.course = leg_course(leg, out.notes);
    if (has_ice_limits(leg)) {
        out.notes.emplace_back("the ice limits: not in the race format yet, and the router does not keep to them");
    }

    race.id = std::string(id);
    // A given name wins even when it is blank; check_race then refuses it rather than the leg's
    // name stepping in.
    if (name) {
        race.name = std::move(*name);
    } else if (const json* n = member(leg, "name"); n != nullptr && n->is_string()) {
        race.name = n->get<std::string>();
    } else {
        return fail("the leg has no name");
    }
    race.boats = std::move(boats);
    race.polar_id = leg_polar_id(leg);

    auto start_time = place_time(start, "the start");
    if (!start_time) return std::unexpected(start_time.error());
    race.start_time = *start_time;
    // A radius of 0 or less is treated like a missing one, which leaves the finish to the last
    // enforced gate group.
    if (const json* r = member(*end, "radius"); r != nullptr && r->is_number() && r->get<double>() > 0.0) {
        race.finish_radius = r->get<double>();
    }
    // The end's date is optional, unlike the start's: a failure is dropped and the race has no end
    // time, so race_status never calls it finished.
    if (auto end_time = place_time(*end, "the end")) race.end = *end_time;
    race.wind_grid = leg_wind_grid(leg);

    // The readers take any number as a coordinate, so ranges are tested here, along with repeated
    // boats and the order of start and end. It must stay after the last field is set.
    if (auto ok = check_race(race); !ok) return std::unexpected(ok.error());
    return out;
}

}  // namespace mrv::boat
