// The route request's checks: their order (two faults answer the first), their messages, the
// settings' clamps, the marks made of via entries and an in-memory race, and the night rule.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/routes/night_rule.hpp"
#include "api/routes/route_body.hpp"
#include "api/routes/route_marks.hpp"
#include "api/routes/route_request.hpp"
#include "api/time_text.hpp"
#include "boats_fixture.hpp"
#include "gates/gate_line.hpp"
#include "search/boat_setup.hpp"

namespace mrv::api {
namespace {

using namespace std::chrono;
using testing_support::packaged_rules;

// Handed to the checks as their current time, so the results do not depend on the day the tests
// are run.
const Instant kNow = sys_days(year(2026) / 9 / 10) + hours(13);

// A text that cannot be read is recorded as a failure and gives an empty body, so the caller goes
// on and may fail a second time. The first message, which shows the text, is the one to read.
RouteBody body_of(const std::string& text) {
    auto body = json::read_json(text, route_body_record());
    EXPECT_TRUE(body.has_value()) << text << ": " << (body ? "" : body.error().message);
    return body.value_or(RouteBody{});
}

// Has no outer braces, so a test can add keys before closing the object. Its start at 45, -30
// matters in two places: it lies inside the test race's zone and outside the ICON-EU model.
const std::string kBase = R"("boat":"imoca","from":{"lat":45,"lon":-30},"to":{"lat":45,"lon":-20},"days":3)";

// A race with gate groups 1 (two gates), 2 and 3 (unnamed), a finish at 47, -3 and one zone.
boat::Race test_race(std::optional<double> finish_radius = std::nullopt) {
    boat::Race r;
    r.id = "779_1";
    r.finish = {47.0, -3.0};
    r.finish_radius = finish_radius;
    // Each gate lies along one latitude between longitudes -10 and -9, so the latitude alone tells
    // them apart.
    auto gate = [](std::uint32_t group, std::optional<std::string> name, double lat) {
        boat::Gate g;
        g.group = group;
        g.name = std::move(name);
        g.from = {lat, -10};
        g.to = {lat, -9};
        return g;
    };
    // The first gate of group 1 has no name and the second is called Cap, so a group's name has to
    // be looked for beyond its first gate. Groups 2 and 3 have none at all, which brings out the
    // fallback "gate 3".
    r.gates = {gate(1, std::nullopt, 40), gate(1, "Cap", 40.5), gate(2, std::nullopt, 42), gate(3, std::nullopt, 46)};
    // A box from 44 to 46 north and 29 to 31 west, around the base body's start. A test that names
    // this race and means to pass must move the start.
    r.zones = {boat::RaceZone{"Ice", {{44, -31}, {46, -31}, {46, -29}, {44, -29}}}};
    return r;
}

// The base body with the extra keys (",\"k\":v,...") put over it.
std::string with(const std::string& extra) {
    // Merging parsed objects replaces a key the base already has, where pasting text would leave
    // it twice and the reader would refuse it. For example, `,"days":0` loses its leading comma,
    // is parsed as an object and takes the place of days 3. Only whole top-level values are
    // replaced.
    auto base = nlohmann::ordered_json::parse("{" + kBase + "}");
    if (!extra.empty()) base.update(nlohmann::ordered_json::parse("{" + extra.substr(1) + "}"));
    return base.dump();
}

// Runs the whole way from text to checked route: the extra keys are merged, read as a body and
// then checked. Without a race, every lookup by id finds nothing.
http::ApiResult<CheckedRoute> check(const std::string& extra, std::optional<boat::Race> race = std::nullopt) {
    const RouteBody body = body_of(with(extra));
    const RouteRequestContext context{
        .rules = packaged_rules(),
        .find_race = [race](std::string_view id) -> std::optional<boat::Race> {
            // Ids are compared exactly, so 779_9 is not found even when the race 779_1 is given.
            if (race && race->id == id) return race;
            return std::nullopt;
        },
        .land = nullptr,
        .now = kNow,
    };
    return check_route(body, context);
}

TEST(RouteChecks, MessagesAndTheirOrder) {
    struct Case {
        std::string name;
        std::string extra;
        std::uint16_t status;
        std::string message;
    };
    // Builds one waypoint more than the 20 allowed. All 21 positions are sound, so the count is
    // the only fault, unless a case adds another. The leading comma suits with(), which cuts off
    // the first character.
    const std::string via21 = [] {
        std::string v = R"(,"via":[)";
        for (int i = 0; i < 21; ++i) v += std::string(i ? "," : "") + R"({"lat":45,"lon":-25})";
        return v + "]";
    }();
    // Status 0 stands for a request that must pass. A status with an empty message checks the
    // status alone. Cases with two faults fix the order of the checks: the boat comes before the
    // waypoint count, the count before the positions, from before to, radius before viaRadius, and
    // days before gybeRule. Moving a check changes which message such a request gets.
    const std::vector<Case> cases = {
        {"no boat", R"(,"boat":"nope")", 404, "no boat nope in the rules (GET /api/boats lists them)"},
        {"boat case", R"(,"boat":"IMOCA")", 404, "no boat IMOCA in the rules (GET /api/boats lists them)"},
        {"boat before via count", R"(,"boat":"nope")" + via21, 404,
         "no boat nope in the rules (GET /api/boats lists them)"},
        {"21 via", via21, 400, "21 waypoints: 20 at most"},
        {"via count before positions", via21 + R"(,"to":{"lat":86,"lon":0})", 400, "21 waypoints: 20 at most"},
        {"to latitude", R"(,"to":{"lat":85.0001,"lon":-20})", 400, "bad to: latitude within ±85°, finite longitude"},
        {"from before to", R"(,"from":{"lat":-90,"lon":0},"to":{"lat":90,"lon":0})", 400,
         "bad from: latitude within ±85°, finite longitude"},
        {"via latitude", R"(,"via":[{"lat":86,"lon":0}])", 400, "bad via: latitude within ±85°, finite longitude"},
        {"model", R"(,"model":"nope")", 400, ""},
        {"coverage", R"(,"model":"icon-eu")", 400, ""},
        {"radius 0", R"(,"radius":0)", 400, "bad radius 0: 0.01 to 500 NM"},
        {"radius before viaRadius", R"(,"radius":600,"viaRadius":0)", 400, "bad radius 600: 0.01 to 500 NM"},
        {"viaRadius", R"(,"viaRadius":0.005)", 400, "bad viaRadius 0.005: 0.01 to 500 NM"},
        {"race", R"(,"race":"779_9")", 404, "no race 779_9 (GET /api/races lists them)"},
        {"destAfter", R"(,"via":[{"lat":45,"lon":-25},{"lat":45,"lon":-24}],"destAfter":3)", 400,
         "destAfter 3: 0 to 2 (the waypoints and gates before the destination)"},
        {"gate without race", R"(,"via":[{"lat":45,"lon":-25,"gate":2}])", 400,
         "a waypoint names gate 2 without a race: give `race`"},
        {"passed waypoint", R"(,"via":[{"lat":45,"lon":-25,"passed":true}])", 400,
         "a waypoint is passed: `passed` is for a race's gate"},
        {"days 0", R"(,"days":0)", 400, "bad days 0: more than 0, at most 16"},
        {"days before gybeRule", R"(,"days":17,"gybeRule":"x")", 400, "bad days 17: more than 0, at most 16"},
        {"gybeRule", R"(,"gybeRule":"sideways")", 400, "bad gybeRule sideways: endAngle or turn"},
        {"isochrones", R"(,"isochrones":"Hourly")", 400, "bad isochrones Hourly: hourly, all or none"},
        {"refine", R"(,"settings":{"refine":8.5})", 400, "settings.refine: 0.25 to 8"},
        {"substep", R"(,"settings":{"substep":0.5})", 400, "settings.substep: 0 (none) or 1 to 720 minutes"},
        {"steps prefix", R"(,"settings":{"steps":[[null,7]]})", 400, ""},
        {"time", R"(,"time":"yesterday")", 400, ""},
        {"night orders", R"(,"night":{"windows":[],"orders":16})", 400,
         "night.orders: 0 to 15 (the game's programmed points), or null for any number"},
        {"windStep", R"(,"settings":{"windStep":2})", 400,
         "bad settings.windStep 2: 3 (the game's steps) or 1 (every step a run has)"},
        {"sail", R"(,"sail":"Code0")", 400, "the Code 0 needs the reach option"},
        {"sail with reach", R"(,"sail":"Code0","options":"reach")", 0, ""},
        {"tack", R"(,"tack":"stb")", 400, "bad tack stb: port, starboard or auto"},
        {"stamina", R"(,"stamina":100.5,"noStamina":true)", 400, "bad stamina 100.5: percent, 0 to 100"},
        {"longitude 540 passes", R"(,"to":{"lat":45,"lon":540})", 0, ""},
        {"everything sound", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto checked = check(c.extra);
        if (c.status == 0) {
            EXPECT_TRUE(checked.has_value()) << (checked ? "" : checked.error().message);
            continue;
        }
        // Stops here because reading the error of a request that passed would not be valid.
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error().status, c.status);
        if (!c.message.empty()) {
            EXPECT_EQ(checked.error().message, c.message);
        }
    }
}

TEST(RouteChecks, CoverageAndStepsKeepTheirParts) {
    // The same two requests appear above with only their status checked. Here the fixed beginning
    // of each message is compared, and whatever follows it is left open.
    auto icon = check(R"(,"model":"icon-eu")");
    ASSERT_FALSE(icon.has_value());
    EXPECT_TRUE(icon.error().message.starts_with("the start 45.00, -30.00 is outside ICON-EU 0.0625° (Europe) ("))
        << icon.error().message;
    auto steps = check(R"(,"settings":{"steps":[[null,7]]})");
    ASSERT_FALSE(steps.has_value());
    EXPECT_TRUE(steps.error().message.starts_with("settings.steps: ")) << steps.error().message;
}

TEST(RouteChecks, LiveNames) {
    // Both sides of the length limit are tried, 64 passing and 65 refused. The accented letter is
    // refused too: only plain ASCII letters count.
    for (const auto& [name, ok] : std::vector<std::pair<std::string, bool>>{{"r1", true},
                                                                            {"a-b_C9", true},
                                                                            {std::string(64, 'x'), true},
                                                                            {std::string(65, 'x'), false},
                                                                            {"", false},
                                                                            {"a b", false},
                                                                            {"é", false},
                                                                            {"a/b", false}}) {
        SCOPED_TRACE(name);
        const auto bad = check_live_name(name);
        // The check returns an error or nothing, so an empty result means that the name is good.
        EXPECT_EQ(!bad.has_value(), ok);
        if (bad) {
            EXPECT_EQ(bad->message, "live: 1 to 64 letters, digits, - or _");
        }
    }
}

TEST(RouteChecks, FlagsWordAndStart) {
    struct Case {
        std::string extra;
        std::uint32_t flags;
    };
    // Clamp and stamina are on unless the request says otherwise, and simple switches stamina off
    // as well. The gybe rule is read loosely: spaces around it, capitals and an underscore make no
    // difference, so "  Turn " is turn and "End_Angle" is endAngle. The isochrones word is
    // stricter, as "Hourly" is refused above.
    for (const Case& c : std::vector<Case>{
             {"", search::kFlagClamp | search::kFlagStamina},
             {R"(,"gybeRule":"  Turn ","clamp":false)", search::kFlagTurnRule | search::kFlagStamina},
             {R"(,"gybeRule":"End_Angle","simple":true)", search::kFlagClamp | search::kFlagSimple},
             {R"(,"noStamina":true,"stamina":20)", search::kFlagClamp},
         }) {
        SCOPED_TRACE(c.extra);
        const auto checked = check(c.extra);
        ASSERT_TRUE(checked.has_value()) << checked.error().message;
        // Compares the whole set of flags, so one too many fails just as one missing does.
        EXPECT_EQ(checked->flags, c.flags);
    }
    const auto checked = check(R"(,"noStamina":true,"stamina":20,"time":"2026-09-10T18:30:00.250Z")");
    ASSERT_TRUE(checked.has_value());
    // noStamina wins over the 20 given and the boat counts as fully rested. The value is still
    // checked: 100.5 with noStamina is refused above.
    EXPECT_EQ(checked->boat.stamina, 100);
    // 2026-09-10 begins at 1788998400 seconds since 1970; 18:30 adds 66600 and the milliseconds
    // 0.25. The fraction must survive, and the end is 3 × 86400 = 259200 seconds later.
    EXPECT_DOUBLE_EQ(checked->start, 1789065000.25);
    EXPECT_DOUBLE_EQ(checked->end, checked->start + 3 * 86400);
}

TEST(RouteSettings, ClampsAndUnits) {
    struct Case {
        std::string settings;
        std::function<void(const search::SearchSettings&)> expect;
    };
    // Counts out of range are moved to the nearest bound and not refused: maxSectors 10 becomes 36
    // and labels 40 becomes 16. substep is given in minutes and held in seconds, so 60 becomes
    // 3600. Left out, it follows refine: with refine 2 it is 1800. An explicit value wins over
    // refine, and 0 stays 0. The array of nulls ending in 3 must equal the defaults.
    const std::vector<Case> cases = {
        {R"({"maxSectors":10})", [](const auto& s) { EXPECT_EQ(s.max_sectors, 36u); }},
        {R"({"maxSectors":50000})", [](const auto& s) { EXPECT_EQ(s.max_sectors, 12000u); }},
        {R"({"sectors":20000})", [](const auto& s) { EXPECT_EQ(s.sectors, 6000u); }},
        {R"({"labels":0})", [](const auto& s) { EXPECT_EQ(s.labels, 1u); }},
        {R"({"labels":40})", [](const auto& s) { EXPECT_EQ(s.labels, 16u); }},
        {R"({"fan":5})", [](const auto& s) { EXPECT_EQ(s.fan, 10); }},
        {R"({"refine":2,"substep":60})", [](const auto& s) { EXPECT_EQ(s.substep, 3600); }},
        {R"({"refine":2})", [](const auto& s) { EXPECT_EQ(s.substep, 1800); }},
        {R"({"substep":0})", [](const auto& s) { EXPECT_EQ(s.substep, 0); }},
        {R"({"refine":8})", [](const auto& s) { EXPECT_EQ(s.first_step, 75); }},
        {R"({"markStep":0})", [](const auto& s) { EXPECT_EQ(s.mark_step, 0); }},
        {R"([null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,3])",
         [](const auto& s) { EXPECT_EQ(s, search::SearchSettings::defaults()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const auto checked = check(R"(,"settings":)" + c.settings);
        // Has to stop the test before settings is read from a result that may hold an error.
        ASSERT_TRUE(checked.has_value()) << checked.error().message;
        c.expect(checked->settings);
    }
}

TEST(RouteBodyReading, Refusals) {
    struct Case {
        std::string text;
        std::string fragment;  // of the reader's message; empty: read
    };
    // The base is pasted in as text and not merged, so that a repeated key really reaches the
    // reader. The array cases give the fields by position: places after the last required one may
    // be left out, so seven elements are read but six stop short of the destination. A null is
    // refused in the second place, where an empty string is accepted.
    const std::vector<Case> cases = {
        {"{" + kBase + R"(,"speed":1})", "unknown field `speed`"},
        {"{" + kBase + R"(,"settings":{"step":1}})", "unknown field `step`"},
        {"{" + kBase + R"(,"boat":"x"})", "duplicate field `boat`"},
        {R"({"boat":"imoca","from":[45,-30]})", "missing field `to`"},
        {R"(["imoca","",null,null,null,[45,-30],[45,-20]])", ""},
        {R"(["imoca",null,null,null,null,[45,-30],[45,-20]])", "invalid type"},
        {R"(["imoca","",null,null,null,[45,-30]])", "invalid length 6, expected struct RouteBody with 25 elements"},
        {"{" + kBase + R"(,"settings":[null,null]})", "invalid length 2, expected struct SettingsBody"},
        {"{" + kBase + R"(,"settings":{"steps":[[6]]}})", "invalid length 1, expected a tuple of size 2"},
        {"{" + kBase + R"(,"settings":{"steps":[[6,10,1]]}})", "trailing characters"},
        {"{" + kBase + R"(,"settings":{"windStep":3.5}})", "invalid type"},
        {"{" + kBase + R"(,"night":{}})", ""},
        {"{" + kBase + R"(,"night":{"windows":[{"from":"2026-09-10T20:00:00+02:00"}]}})", "missing field `to`"},
        {"{" + kBase + R"(,"via":[[45,-25]]})", ""},
        {"{" + kBase + R"(,"via":[[45]]})", "invalid length 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = json::read_json(c.text, route_body_record());
        if (c.fragment.empty()) {
            EXPECT_TRUE(read.has_value()) << read.error().message;
        } else {
            ASSERT_FALSE(read.has_value());
            // Looks for the fragment anywhere in the message, so the reader may put other words
            // around it.
            EXPECT_NE(read.error().message.find(c.fragment), std::string::npos) << read.error().message;
        }
    }
}

// std::get throws when the mark is a plain waypoint, which fails the test at that point. The
// reference belongs to the mark and must not outlive it.
const gates::GateGroup& gate_of(const gates::SearchMark& m) { return std::get<gates::GateGroup>(m); }

TEST(RouteMarksTest, WaypointsGatesAndTheFinish) {
    const boat::Race race = test_race();
    const Position to{45, -20};
    struct Case {
        std::string name;
        std::vector<Via> via;
        std::uint64_t dest_after;
        Position to;
        std::string error;
        std::function<void(const RouteMarks&)> expect;
    };
    // Each entry is latitude, longitude, gate group and whether it is passed; the number after the
    // list says how many entries come before the destination. The position `to` is far from the
    // race's finish at 47, -3, so only the cases that give their own destination touch the finish
    // handling.
    const std::vector<Case> cases = {
        {"a missing group", {{40, -10, 9, false}}, 1, to, "the race 779_1 has no gate 9 (its gates: [1, 2, 3])", {}},
        {"passed and to pass",
         {{40, -10, 1, false}, {40, -10, 1, true}},
         2,
         to,
         "gate 1 is both passed and to pass",
         {}},
        {"two passed gates keep the higher",
         {{46, -10, 3, true}, {42, -10, 2, true}},
         2,
         to,
         "",
         [](const RouteMarks& m) {
             // Inside a lambda ASSERT leaves only the lambda, and the loop goes on to the next
             // case. It still keeps the line after it from reading an empty optional.
             ASSERT_TRUE(m.gate_passed.has_value());
             EXPECT_EQ(m.gate_passed->name, "gate 3");
         }},
        {"two passed gates keep the higher, in the other order",
         {{42, -10, 2, true}, {46, -10, 3, true}},
         2,
         to,
         "",
         [](const RouteMarks& m) {
             ASSERT_TRUE(m.gate_passed.has_value());
             EXPECT_EQ(m.gate_passed->name, "gate 3");
             EXPECT_EQ(m.marks.size(), 1u);  // the destination alone
         }},
        {"names and records",
         {{40, -10, 1, false}, {45, -25, std::nullopt, false}},
         2,
         to,
         "",
         [](const RouteMarks& m) {
             ASSERT_EQ(m.marks.size(), 3u);
             // Group 1 becomes one mark holding the lines of both its gates. It takes the name Cap
             // from the second gate, since the first has none.
             EXPECT_EQ(gate_of(m.marks[0]).name, "Cap");
             EXPECT_EQ(gate_of(m.marks[0]).lines->size(), 2u);
             // The waypoint takes the 0.3 and the destination the 0.2 that the loop below hands to
             // route_marks, so a mix-up of the two radii would show here.
             EXPECT_EQ(std::get<gates::Waypoint>(m.marks[1]).radius, 0.3);
             EXPECT_EQ(std::get<gates::Waypoint>(m.marks[2]).radius, 0.2);
             ASSERT_EQ(m.via.size(), 2u);
             EXPECT_EQ(m.via[0].gate, 1u);
             EXPECT_EQ(m.via[0].name, "Cap");
             EXPECT_FALSE(m.via[1].gate.has_value());
         }},
        {"destAfter 0 makes every entry beyond",
         {{40, -10, 1, false}, {42, -10, 2, false}, {45, -25, std::nullopt, false}},
         0,
         to,
         "",
         [](const RouteMarks& m) {
             EXPECT_EQ(m.marks.size(), 1u);
             // Two gates lie beyond the destination but only one is kept: the first in the order
             // of the entries, gate 1 with its name Cap. The records of all three entries are
             // marked as beyond, the plain waypoint included.
             ASSERT_EQ(m.gate_beyond.size(), 1u);
             EXPECT_EQ(m.gate_beyond[0].name, "Cap");
             for (const ViaRecord& v : m.via) EXPECT_TRUE(v.beyond);
         }},
        {"the finish: 1 NM and the last gate group as its line",
         {{40, -10, 1, false}, {46, -10, 3, false}},
         2,
         {47.0005, 356.9995},
         "",
         [](const RouteMarks& m) {
             // 47.0005, 356.9995 is the finish at 47, -3 to within 0.0005° once 360 is taken off
             // the longitude, so the comparison has to work across whole turns. Being the finish,
             // it gets 1 NM in place of the 0.2 handed in.
             EXPECT_EQ(m.destination_radius, 1.0);
             ASSERT_TRUE(m.finish_line.has_value());
             EXPECT_EQ(m.finish_line->name, "gate 3");
             EXPECT_EQ(m.marks.size(), 2u);  // no destination circle
         }},
        {"the finish after a plain waypoint keeps its circle",
         {{46, -10, 3, false}, {45, -25, std::nullopt, false}},
         2,
         {47, -3},
         "",
         [](const RouteMarks& m) {
             // The finish line is taken only when a gate is the last entry before the destination.
             // Here a plain waypoint comes after gate 3, so the destination remains a circle, with
             // the finish's 1 NM.
             EXPECT_FALSE(m.finish_line.has_value());
             EXPECT_EQ(std::get<gates::Waypoint>(m.marks.back()).radius, 1.0);
         }},
        {"not the finish: 0.002° away",
         {{46, -10, 3, false}},
         1,
         {47.002, -3},
         "",
         [](const RouteMarks& m) {
             EXPECT_FALSE(m.finish_line.has_value());
             // 0.002° from the finish is too far to count as it, so the requested radius of 0.2
             // stays and the gate in front does not become a finish line.
             EXPECT_EQ(std::get<gates::Waypoint>(m.marks.back()).radius, 0.2);
         }},
        {"the same group twice appends two marks",
         {{42, -10, 2, false}, {42, -10, 2, false}},
         2,
         to,
         "",
         [](const RouteMarks& m) { EXPECT_EQ(m.marks.size(), 3u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto marks = route_marks(&race, c.via, 0.3, 0.2, c.to, c.dest_after);
        // The cases that expect an error have no function to run, and calling an empty
        // std::function throws. The continue below is what keeps them away from that call.
        if (!c.error.empty()) {
            ASSERT_FALSE(marks.has_value());
            EXPECT_EQ(marks.error().message, c.error);
            EXPECT_EQ(marks.error().status, 400);
            continue;
        }
        ASSERT_TRUE(marks.has_value()) << marks.error().message;
        c.expect(*marks);
    }
    // A race that states its own finish radius overrides both the 1 NM and the 0.2 handed in. With
    // no entries there is no gate to serve as a line.
    const boat::Race with_finish_radius = test_race(0.5);
    const auto with_radius = route_marks(&with_finish_radius, {}, 0.3, 0.2, {47, -3}, 0);
    ASSERT_TRUE(with_radius.has_value());
    EXPECT_EQ(with_radius->destination_radius, 0.5);
}

TEST(RouteChecks, ZonesWithARace) {
    // The base start at 45, -30 lies in the middle of the zone, so naming the race is enough to be
    // refused.
    const auto inside = check(R"(,"race":"779_1")", test_race());
    ASSERT_FALSE(inside.has_value());
    EXPECT_EQ(inside.error().message, "the boat's position 45.0000, -30.0000 is inside one of the race's zones (Ice)");
    // Latitude 40 is south of the zone, which ends at 44. The request passes and the zones are
    // handed on with the checked route.
    const auto outside = check(R"(,"race":"779_1","from":{"lat":40,"lon":-30})", test_race());
    ASSERT_TRUE(outside.has_value()) << outside.error().message;
    EXPECT_NE(outside->zones, nullptr);
}

Instant at_hour(int hour, int minute = 0) { return sys_days(year(2026) / 9 / 10) + hours(hour) + minutes(minute); }

TEST(NightRuleTest, Windows) {
    // The route runs from 12:00 on 10 September to 12:00 on 13 September, 72 hours. Windows are
    // judged against these two ends.
    const double start = seconds_of(at_hour(12)), end = seconds_of(at_hour(12) + hours(72));
    struct Case {
        std::string name;
        NightBody night;
        std::string error;
        std::size_t kept;
    };
    // One window over the limit. All are the same and so overlap too, yet the count is what gets
    // reported: it is checked before the order.
    std::vector<WindowBody> many(65, WindowBody{at_hour(20), at_hour(21)});
    // Windows may touch, so one ending at 22:00 and the next starting at 22:00 are both kept.
    // Exactly 48 hours is allowed and one second more is not. In the last case the first window
    // ends before the route starts and the third begins at the very moment it ends; both are
    // dropped without an error, which leaves one.
    const std::vector<Case> cases = {
        {"65 windows", {many, std::nullopt, std::nullopt}, "night: 65 windows, 64 at most", 0},
        {"orders 16",
         {{}, 16, std::nullopt},
         "night.orders: 0 to 15 (the game's programmed points), or null for any number",
         0},
        {"touching", {{{at_hour(20), at_hour(22)}, {at_hour(22), at_hour(23)}}, 15, std::nullopt}, "", 2},
        {"overlapping",
         {{{at_hour(20), at_hour(22)}, {at_hour(21), at_hour(23)}}, std::nullopt, std::nullopt},
         "night: the windows must come in time order, and apart",
         0},
        {"48 h exactly", {{{at_hour(20), at_hour(20) + hours(48)}}, std::nullopt, std::nullopt}, "", 1},
        {"longer than 48 h",
         {{{at_hour(20), at_hour(20) + hours(48) + seconds(1)}}, std::nullopt, std::nullopt},
         "night: the window from 2026-09-10T20:00:00+00:00 is longer than 48 hours",
         0},
        {"ends before it starts",
         {{{at_hour(20, 30) + milliseconds(250), at_hour(20)}}, std::nullopt, std::nullopt},
         "night: the window from 2026-09-10T20:30:00.250+00:00 ends before it starts",
         0},
        {"outside the route dropped",
         {{{at_hour(1), at_hour(2)}, {at_hour(20), at_hour(22)}, {at_hour(12) + hours(72), at_hour(12) + hours(80)}},
          std::nullopt,
          std::nullopt},
         "",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rule = night_rule(c.night, start, end);
        // A refusal is compared by its message alone. Only a rule that was accepted has windows to
        // count, hence the continue.
        if (!c.error.empty()) {
            ASSERT_FALSE(rule.has_value());
            EXPECT_EQ(rule.error().message, c.error);
            continue;
        }
        ASSERT_TRUE(rule.has_value()) << rule.error().message;
        EXPECT_EQ(rule->windows.size(), c.kept);
    }
    // An empty night object is not the same as no night: the rule is there, with no windows, and
    // compare is on.
    const auto empty = check(R"(,"night":{})");
    ASSERT_TRUE(empty.has_value());
    ASSERT_TRUE(empty->night.has_value());
    EXPECT_TRUE(empty->night->windows.empty());
    EXPECT_TRUE(empty->compare);
}

}  // namespace
}  // namespace mrv::api
