/*
 * Turns a leg of the race list, given as JSON, into a Race and fixes what is refused, what is only
 * noted and what is quietly left out. Most tests take base_leg, change one thing, pass it through
 * build_leg and compare the full message or the fields that result. Faults of the JSON are counted
 * by checkpoint in the leg's order, faults of the finished race by gate after sorting by group, so
 * one line can have two numbers. A course or ice limits that cannot be used give a note and do not
 * stop the import.
 */
#include "boat/race_leg.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace mrv::boat {
namespace {

using LegJson = nlohmann::json;

// A sound leg as the race list gives it: two gates of one group and one of another, in the
// list's order, and one zone.
LegJson base_leg() {
    // The groups come as 2, 1, 2, so the tests can see both the sorting and that equal groups keep
    // their order. Optional keys are left out in turn: the second checkpoint has no name and the
    // third no side. The boat object holds the only polar id.
    return LegJson::parse(R"({
        "name": "Route du Test",
        "start": {"lat": 46.0, "lon": -1.5, "date": 1789000000000},
        "end": {"lat": 16.0, "lon": -61.5, "date": 1790000000000},
        "checkpoints": [
            {"group": 2, "name": " Cape ", "side": "stbd", "start": {"lat": 10, "lon": -30},
             "end": {"lat": 9, "lon": -30}, "display": "buoy", "engine": true},
            {"group": 1, "side": "port", "start": {"lat": 40, "lon": -10}, "end": {"lat": 40, "lon": -12},
             "rhumb": true},
            {"group": 2, "name": "Alt", "start": {"lat": 12, "lon": -30}, "end": {"lat": 11, "lon": -30},
             "engine": false}
        ],
        "restrictedZones": [
            {"name": "Exclusion", "vertices": [{"lat": 30, "lon": -20}, {"lat": 31, "lon": -20},
                                               {"lat": 31, "lon": -19}]}
        ],
        "boat": {"polar_id": 7},
        "gfsWinds": "1p00"
    })");
}

// The defaults make a sound call, so a test names only what it changes. Without a name the leg's
// own is used.
Result<LegRace> build_leg(const LegJson& leg, std::optional<std::string> name = std::nullopt,
                          std::vector<std::string> boats = {"imoca"}, const std::string& id = "779_1") {
    return race_from_leg(leg, id, std::move(name), std::move(boats));
}

// A braced list of pairs that each begin with a text becomes a JSON object in this library, not an
// array.
LegJson leg_point(double lat, double lon) { return LegJson{{"lat", lat}, {"lon", lon}}; }

// Besides the plain copies, this fixes the defaults for absent keys: no finish radius, no gate
// name or display, side any, and a gate that is enforced.
TEST(RaceFromLeg, SoundLeg) {
    auto got = build_leg(base_leg());
    ASSERT_TRUE(got) << got.error().chain();
    const Race& r = got->race;
    EXPECT_EQ(r.id, "779_1");
    EXPECT_EQ(r.name, "Route du Test");
    EXPECT_EQ(r.boats, std::vector<std::string>{"imoca"});
    EXPECT_EQ(r.polar_id, 7u);
    EXPECT_EQ(r.start.lat, 46.0);
    EXPECT_EQ(r.finish.lon, -61.5);
    EXPECT_EQ(rfc3339(r.start_time), "2026-09-10T00:26:40Z");
    ASSERT_TRUE(r.end);
    // The end is 1000000000 ms after the start, that is 1000000 s or 11 days 13:46:40, which leads
    // from 10 September 00:26:40 to this time.
    EXPECT_EQ(rfc3339(*r.end), "2026-09-21T14:13:20Z");
    EXPECT_FALSE(r.finish_radius);
    EXPECT_EQ(r.wind_grid, "1p00");
    EXPECT_TRUE(got->notes.empty());

    // Sorted by group, the two gates of group 2 in the leg's order.
    ASSERT_EQ(r.gates.size(), 3u);
    // This is the leg's second checkpoint, moved to the front by its group.
    EXPECT_EQ(r.gates[0].group, 1u);
    EXPECT_EQ(r.gates[0].side, Side::port);
    EXPECT_FALSE(r.gates[0].name);
    EXPECT_TRUE(r.gates[0].rhumb);
    // The checkpoint has no "engine" key, and absence counts as enforced; only the third one turns
    // it off with false.
    EXPECT_TRUE(r.gates[0].enforced);
    EXPECT_FALSE(r.gates[0].display);
    // The leg has " Cape " here; the blanks around a gate's name are removed.
    EXPECT_EQ(r.gates[1].name, "Cape");
    EXPECT_EQ(r.gates[1].side, Side::starboard);
    EXPECT_EQ(r.gates[1].display, "buoy");
    EXPECT_FALSE(r.gates[1].rhumb);
    EXPECT_EQ(r.gates[1].from.lat, 10.0);
    EXPECT_EQ(r.gates[1].to.lat, 9.0);
    EXPECT_EQ(r.gates[2].name, "Alt");
    EXPECT_FALSE(r.gates[2].enforced);
    // The third checkpoint gives no side, which means that either side will do.
    EXPECT_EQ(r.gates[2].side, Side::any);

    ASSERT_EQ(r.zones.size(), 1u);
    EXPECT_EQ(r.zones[0].name, "Exclusion");
    EXPECT_EQ(r.zones[0].points.size(), 3u);
    EXPECT_TRUE(r.course.empty());
    EXPECT_TRUE(r.waypoints.empty());
}

// One edit to a sound leg and the whole error chain expected after it; "what" only labels a
// failure.
struct RefusalCase {
    std::string what;
    std::function<void(LegJson&)> change;
    std::string message;
};

// A point is asked for its lat first, so a missing or malformed point is mostly reported as having
// no lat. A date of 2^63 does not fit 64 signed bits and counts as no date, while 2^63 - 1 fits
// but lies past the calendar and is reported as not a time. Group 0 can be read and fails only in
// the check of the finished race, as gate 1. The end must be strictly later than the start.
TEST(RaceFromLeg, Refusals) {
    const std::vector<RefusalCase> cases = {
        {"an array", [](LegJson& l) { l = LegJson::array({l}); }, "the leg has no start"},
        {"no start", [](LegJson& l) { l.erase("start"); }, "the leg has no start"},
        {"no end, all else there", [](LegJson& l) { l.erase("end"); }, "the leg has no end"},
        {"start without lat", [](LegJson& l) { l["start"].erase("lat"); }, "the start has no lat"},
        {"start not an object", [](LegJson& l) { l["start"] = 5; }, "the start has no lat"},
        {"end lon a text", [](LegJson& l) { l["end"]["lon"] = "x"; }, "the end has no lon"},
        {"checkpoint not an object", [](LegJson& l) { l["checkpoints"][0] = 3; }, "checkpoint 1 has no group"},
        {"side Port", [](LegJson& l) { l["checkpoints"][0]["side"] = "Port"; },
         "checkpoint 1's side Port: port, stbd or any"},
        {"side before group",
         [](LegJson& l) {
             // Two faults in one checkpoint: the side is the one reported, so it is checked before
             // the group.
             l["checkpoints"][1].erase("group");
             l["checkpoints"][1]["side"] = "left";
         },
         "checkpoint 2's side left: port, stbd or any"},
        {"group 2.0", [](LegJson& l) { l["checkpoints"][0]["group"] = 2.0; }, "checkpoint 1 has no group"},
        {"group -1", [](LegJson& l) { l["checkpoints"][0]["group"] = -1; }, "checkpoint 1 has no group"},
        {"group a text", [](LegJson& l) { l["checkpoints"][2]["group"] = "2"; }, "checkpoint 3 has no group"},
        {"checkpoint start without lon", [](LegJson& l) { l["checkpoints"][1]["start"].erase("lon"); },
         "checkpoint 2's start has no lon"},
        {"checkpoint without end", [](LegJson& l) { l["checkpoints"][1].erase("end"); },
         "checkpoint 2's end has no lat"},
        {"zone without vertices", [](LegJson& l) { l["restrictedZones"][0].erase("vertices"); },
         "restricted zone 1 has no vertices"},
        {"second zone's vertex without lat",
         [](LegJson& l) {
             // The first vertex is sound and the second lacks its lat; the message names the zone,
             // not the vertex.
             l["restrictedZones"].push_back({{"vertices", LegJson::array({leg_point(1, 1), LegJson{{"lon", 2}}})}});
         },
         "restricted zone 2 has no lat"},
        {"no name", [](LegJson& l) { l.erase("name"); }, "the leg has no name"},
        {"name a number", [](LegJson& l) { l["name"] = 5; }, "the leg has no name"},
        {"empty name", [](LegJson& l) { l["name"] = " \u00a0 "; }, "no name"},
        {"start date a float", [](LegJson& l) { l["start"]["date"] = 1.7e12; }, "the start has no date"},
        {"start date a text", [](LegJson& l) { l["start"]["date"] = "1789000000000"; }, "the start has no date"},
        {"start date beyond 64 bits", [](LegJson& l) { l["start"]["date"] = 9223372036854775808ull; },
         "the start has no date"},
        {"start date past the calendar", [](LegJson& l) { l["start"]["date"] = 9223372036854775807ll; },
         "the start's date 9223372036854775807 is not a time"},
        {"group 0 sorted first", [](LegJson& l) { l["checkpoints"][2]["group"] = 0; }, "gate 1's group 0: 1 or more"},
        {"zone of 2 vertices",
         [](LegJson& l) {
             // Two vertices enclose no area. The base leg already has one zone, so this one is
             // number 2.
             l["restrictedZones"].push_back({{"vertices", LegJson::array({leg_point(1, 1), leg_point(2, 2)})}});
         },
         "zone 2 has fewer than 3 points"},
        {"fourth gate's ends equal",
         [](LegJson& l) {
             // Group 3 sorts after the three gates of the base leg, which makes this gate 4 in the
             // message.
             l["checkpoints"].push_back({{"group", 3}, {"start", leg_point(5, 5)}, {"end", leg_point(5, 5)}});
         },
         "gate 4's two ends are one point"},
        {"fourth gate's to at 91",
         [](LegJson& l) {
             // Latitude 91 is read without complaint and refused only by the range check of the
             // finished race, hence "gate" and not "checkpoint".
             l["checkpoints"].push_back({{"group", 3}, {"start", leg_point(5, 5)}, {"end", leg_point(91, 5)}});
         },
         "gate 4's latitude 91: \u221290 to 90"},
        {"start at -91", [](LegJson& l) { l["start"]["lat"] = -91; }, "the start's latitude -91: \u221290 to 90"},
        {"finish at 180.5", [](LegJson& l) { l["end"]["lon"] = 180.5; },
         "the finish's longitude 180.5: \u2212180 to 180"},
        {"zone point at 95", [](LegJson& l) { l["restrictedZones"][0]["vertices"][1]["lat"] = 95; },
         "zone 1's latitude 95: \u221290 to 90"},
        {"end before start", [](LegJson& l) { l["end"]["date"] = 1788999999999ll; },
         "the end 2026-09-10 00:26:39.999 UTC is not after the start 2026-09-10 00:26:40 UTC"},
        {"end at start", [](LegJson& l) { l["end"]["date"] = 1789000000000ll; },
         "the end 2026-09-10 00:26:40 UTC is not after the start 2026-09-10 00:26:40 UTC"},
    };
    for (const RefusalCase& c : cases) {
        // A fresh leg for each case, so that changes do not add up.
        LegJson leg = base_leg();
        c.change(leg);
        auto got = build_leg(leg);
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error().chain(), c.message) << c.what;
    }
}

// Here the faults lie in the arguments, not in the leg. A race may have no boats as long as it has
// a polar id, and the same boat may not be named twice even with another between.
TEST(RaceFromLeg, RefusalsOfTheCaller) {
    struct Case {
        std::string id;
        // An absent name falls back on the leg's name, but one given as empty or blank is refused
        // and does not fall back.
        std::optional<std::string> name;
        std::vector<std::string> boats;
        // False removes the leg's boat object and with it the only polar id.
        bool polar;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"779_1", std::nullopt, {"imoca"}, true, ""},
        {"Race-1", std::nullopt, {"imoca"}, true, "the id Race-1: lowercase letters, digits, - and _"},
        {"", std::nullopt, {"imoca"}, true, "the id : lowercase letters, digits, - and _"},
        {"779.1", std::nullopt, {"imoca"}, true, "the id 779.1: lowercase letters, digits, - and _"},
        {"779_1", "\t\u2003", {"imoca"}, true, "no name"},
        {"779_1", "", {"imoca"}, true, "no name"},
        {"779_1", std::nullopt, {}, false, "no boat and no polar id"},
        {"779_1", std::nullopt, {}, true, ""},
        {"779_1", std::nullopt, {"imoca", "class40", "imoca"}, true, "the boat imoca twice"},
    };
    for (const Case& c : cases) {
        LegJson leg = base_leg();
        if (!c.polar) leg.erase("boat");
        auto got = build_leg(leg, c.name, c.boats, c.id);
        if (c.message.empty()) {
            EXPECT_TRUE(got) << c.id << ": " << got.error().chain();
        } else {
            ASSERT_FALSE(got) << c.id;
            EXPECT_EQ(got.error().chain(), c.message) << c.id;
        }
    }
}

// A blank name is refused, yet the blanks around a real one given by the caller stay, unlike those
// around a gate's name.
TEST(RaceFromLeg, GivenNameIsKeptUntrimmed) {
    auto got = build_leg(base_leg(), " Given ");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->race.name, " Given ");
}

// A side that is not a text, such as 3 or null, counts as any. An unknown text is refused instead,
// as the cases with "Port" and "left" show.
TEST(RaceFromLeg, Sides) {
    const std::vector<std::pair<LegJson, Side>> cases = {
        {"port", Side::port}, {"stbd", Side::starboard}, {"starboard", Side::starboard}, {"any", Side::any},
        {3, Side::any},       {nullptr, Side::any},
    };
    for (const auto& [side, want] : cases) {
        LegJson leg = base_leg();
        leg["checkpoints"][1]["side"] = side;
        auto got = build_leg(leg);
        ASSERT_TRUE(got) << side.dump();
        // The changed checkpoint is the second in the leg, but its group 1 sorts first, so it is
        // read back as gate 0.
        EXPECT_EQ(got->race.gates[0].side, want) << side.dump();
    }
}

// The notes are expected in this exact order, and course_points is 0 when the course was dropped,
// with or without a note.
struct NoteCase {
    std::string what;
    std::function<void(LegJson&)> change;
    std::vector<std::string> notes;
    std::size_t course_points;
};

// Points on latitude 10, each 0.01 degrees east of the last. Even 1 001 of them only reach
// longitude -10, so a long course fails by its count and not by a point off the globe.
LegJson course_of(std::size_t n) {
    LegJson c = LegJson::array();
    for (std::size_t i = 0; i < n; ++i) c.push_back(leg_point(10.0, -20.0 + 0.01 * static_cast<double>(i)));
    return c;
}

// A course is kept from 2 to 1 000 points. Fewer points, or a value that is not an array, leave it
// empty without a note; too many points or a bad one leave it empty with a note. Ice limits lying
// wholly on the poles restrict nothing and give no note, while a single point elsewhere does.
TEST(RaceFromLeg, NotesAndCourse) {
    const std::string course_note =
        "the drawn course: a point that is no place, or more than 1 000 points; the course goes by the marks";
    const std::string ice_note = "the ice limits: not in the race format yet, and the router does not keep to them";
    const std::vector<NoteCase> cases = {
        {"third checkpoint blank name with cvo",
         [](LegJson& l) {
             l["checkpoints"][2]["name"] = "   ";
             // The key's presence is what counts: even a null value gives the note. The blank name
             // beside it is shown as "no name".
             l["checkpoints"][2]["cvo"] = nullptr;
         },
         {"checkpoint 3 (no name): its `cvo` key, not understood; imported as a line like the others"},
         0},
        {"named checkpoint with cvo",
         [](LegJson& l) { l["checkpoints"][0]["cvo"] = LegJson::object(); },
         {"checkpoint 1 (Cape): its `cvo` key, not understood; imported as a line like the others"},
         0},
        {"course of 1 000", [](LegJson& l) { l["course"] = course_of(1000); }, {}, 1000},
        {"course of 2", [](LegJson& l) { l["course"] = course_of(2); }, {}, 2},
        {"course of 1 001", [&](LegJson& l) { l["course"] = course_of(1001); }, {course_note}, 0},
        {"course point without lon",
         [&](LegJson& l) {
             l["course"] = course_of(5);
             // One bad point drops the whole course, not just that point, so the race is never
             // left with a line that skips a place.
             l["course"][3].erase("lon");
         },
         {course_note},
         0},
        {"course point off the globe",
         [&](LegJson& l) {
             l["course"] = course_of(5);
             l["course"][4]["lon"] = 181;
         },
         {course_note},
         0},
        {"course of 1", [](LegJson& l) { l["course"] = course_of(1); }, {}, 0},
        {"course not an array", [](LegJson& l) { l["course"] = "none"; }, {}, 0},
        {"ice limits at the poles",
         [](LegJson& l) {
             l["ice_limits"] = {{"north", LegJson::array({leg_point(90, 0), leg_point(90, 10)})},
                                {"south", LegJson::array({leg_point(-90, 0)})}};
         },
         {},
         0},
        {"ice limits in both",
         [&](LegJson& l) {
             // The north limit has one point at the pole and one at 80, which is enough for the
             // note. North and south together still give just one.
             l["ice_limits"] = {{"north", LegJson::array({leg_point(90, 0), leg_point(80, 10)})},
                                {"south", LegJson::array({leg_point(-60, 0)})}};
         },
         {ice_note},
         0},
        {"notes in order",
         [&](LegJson& l) {
             // The edits are made in another order than the notes are expected in: checkpoints
             // first, then the course, then the ice. The absent north limit does no harm.
             l["ice_limits"] = {{"south", LegJson::array({leg_point(-60, 0)})}};
             l["course"] = course_of(1001);
             l["checkpoints"][1]["cvo"] = 1;
         },
         {"checkpoint 2 (no name): its `cvo` key, not understood; imported as a line like the others", course_note,
          ice_note},
         0},
    };
    for (const NoteCase& c : cases) {
        LegJson leg = base_leg();
        c.change(leg);
        auto got = build_leg(leg);
        ASSERT_TRUE(got) << c.what << ": " << got.error().chain();
        EXPECT_EQ(got->notes, c.notes) << c.what;
        EXPECT_EQ(got->race.course.size(), c.course_points) << c.what;
    }
}

// Only a number above 0 gives a radius. Zero, a negative number or a text means none and is not
// refused, and the unsigned whole number 3 is taken as 3.0.
TEST(RaceFromLeg, FinishRadius) {
    const std::vector<std::pair<LegJson, std::optional<double>>> cases = {
        {0, std::nullopt}, {-1, std::nullopt}, {0.5, 0.5}, {3u, 3.0}, {"2", std::nullopt},
    };
    for (const auto& [radius, want] : cases) {
        LegJson leg = base_leg();
        leg["end"]["radius"] = radius;
        auto got = build_leg(leg);
        ASSERT_TRUE(got) << radius.dump();
        EXPECT_EQ(got->race.finish_radius, want) << radius.dump();
    }
}

// The same kinds of value that refuse a leg as its start date merely leave the race without an
// end. That includes a float, even one that holds whole milliseconds.
TEST(RaceFromLeg, EndTimeIsOptional) {
    const std::vector<LegJson> no_dates = {LegJson(nullptr), LegJson(1.79e12), LegJson("soon")};
    for (const LegJson& date : no_dates) {
        LegJson leg = base_leg();
        leg["end"]["date"] = date;
        auto got = build_leg(leg);
        ASSERT_TRUE(got) << date.dump();
        EXPECT_FALSE(got->race.end) << date.dump();
    }
}

// The boat's polar id goes before the one at the top level, which is used when the boat has none.
// The id keeps its low 32 bits: 4294967301 is 2^32 + 5 and gives 5. A negative number or a float
// gives no id, and the leg still passes because build_leg names a boat. A numeric grid becomes its
// shortest text, so 1.0 gives "1", and a boolean gives none.
TEST(RaceFromLeg, PolarIdAndWindGrid) {
    struct Case {
        std::string what;
        std::function<void(LegJson&)> change;
        std::optional<std::uint32_t> polar;
        std::optional<std::string> grid;
    };
    const std::vector<Case> cases = {
        {"top-level polar id",
         [](LegJson& l) {
             l.erase("boat");
             l["polar_id"] = 9;
         },
         9u, "1p00"},
        {"boat's polar id first", [](LegJson& l) { l["polar_id"] = 9; }, 7u, "1p00"},
        {"low 32 bits", [](LegJson& l) { l["boat"]["polar_id"] = 4294967301ull; }, 5u, "1p00"},
        {"negative", [](LegJson& l) { l["boat"]["polar_id"] = -3; }, std::nullopt, "1p00"},
        {"a float", [](LegJson& l) { l["boat"]["polar_id"] = 7.0; }, std::nullopt, "1p00"},
        {"boat without polar id",
         [](LegJson& l) {
             l["boat"] = LegJson::object();
             l["polar_id"] = 11;
         },
         11u, "1p00"},
        {"grid 0.25", [](LegJson& l) { l["gfsWinds"] = 0.25; }, 7u, "0.25"},
        {"grid 1", [](LegJson& l) { l["gfsWinds"] = 1; }, 7u, "1"},
        {"grid 1.0", [](LegJson& l) { l["gfsWinds"] = 1.0; }, 7u, "1"},
        {"grid true", [](LegJson& l) { l["gfsWinds"] = true; }, 7u, std::nullopt},
        {"no grid", [](LegJson& l) { l.erase("gfsWinds"); }, 7u, std::nullopt},
    };
    for (const Case& c : cases) {
        LegJson leg = base_leg();
        c.change(leg);
        auto got = build_leg(leg);
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(got->race.polar_id, c.polar) << c.what;
        EXPECT_EQ(got->race.wind_grid, c.grid) << c.what;
    }
}

// Dates count milliseconds from 1970 UTC and may be negative: -1 is the last millisecond of 1969.
// The fraction is printed only when it is not zero, so -1000 ends in a plain second.
TEST(PlaceTime, Milliseconds) {
    const std::vector<std::pair<LegJson, std::string>> cases = {
        {LegJson{{"date", 0}}, "1970-01-01T00:00:00Z"},
        {LegJson{{"date", -1}}, "1969-12-31T23:59:59.999Z"},
        {LegJson{{"date", -1000}}, "1969-12-31T23:59:59Z"},
        {LegJson{{"date", 1789000000123ll}}, "2026-09-10T00:26:40.123Z"},
    };
    for (const auto& [value, want] : cases) {
        // The second argument names the place in a refusal and does not affect the time.
        auto got = place_time(value, "the start");
        ASSERT_TRUE(got) << value.dump();
        EXPECT_EQ(rfc3339(*got), want) << value.dump();
    }
}

// json_point only reads the numbers, and keys it does not know are ignored. The range is checked
// on the finished race, so a latitude of 95 passes here and is refused there.
TEST(JsonPoint, AnyNumberAndNoRangeCheck) {
    const LegJson value = LegJson::parse(R"({"lat": 95, "lon": -200.5, "extra": 1})");
    auto got = json_point(&value, "x");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->lat, 95.0);
    EXPECT_EQ(got->lon, -200.5);
    // A null pointer stands for an absent point and gives the same refusal as a point without lat.
    EXPECT_EQ(json_point(nullptr, "the end").error().chain(), "the end has no lat");
}

}  // namespace
}  // namespace mrv::boat
