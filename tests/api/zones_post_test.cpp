/*
 * Checks check_zones_post, which reads a posted leg, compares it with a race the program knows and
 * returns the leg's restricted zones or an error. The tests start from good_post, whose leg
 * matches race_779_1, and alter a small part of it to reach one rule at a time. The two builders
 * must therefore change together. The refusals also fix which check speaks first when a post
 * breaks several rules.
 */
#include "api/files/zones_post.hpp"

#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace mrv::api {
namespace {

using ZoneJson = nlohmann::json;

// The same number of milliseconds as the start date in good_post.
const Instant kStart = Instant{std::chrono::milliseconds{1'789'000'000'000}};

boat::Gate gate(std::uint32_t group, boat::LatLon from, boat::LatLon to, bool enforced = true) {
    boat::Gate g;
    g.group = group;
    g.from = from;
    g.to = to;
    g.enforced = enforced;
    return g;
}

// The id is the posted race_id and num joined by an underscore, 779 and 1. The gates stand in
// group order 1, 1, 2, and the last one is not enforced.
boat::Race race_779_1() {
    boat::Race race;
    race.id = "779_1";
    race.name = "Race";
    race.polar_id = 4;
    race.start = {45, -30};
    race.start_time = kStart;
    race.finish = {45, -15};
    race.gates = {
        gate(1, {45.5, -25}, {46.5, -25}),
        gate(1, {44.5, -25}, {43.5, -25}),
        gate(2, {44, -20}, {46, -20}, false),
    };
    return race;
}

ZoneJson point(double lat, double lon) { return ZoneJson{{"lat", lat}, {"lon", lon}}; }

ZoneJson checkpoint(int group, ZoneJson from, ZoneJson to) {
    return ZoneJson{{"group", group}, {"start", from}, {"end", to}};
}

// Vertices in the array form of a point, so that 100 000 of them fit the body's limit.
ZoneJson zone_of(std::size_t vertices, int lon = 1) {
    // Latitudes run from 0 to 79 and start again, so any number of vertices stays on the globe. A
    // vertex such as [79,1] with its comma takes 7 bytes, so 100001 of them need about 700 kB,
    // well below the body limit, and the vertex count is what gets refused.
    ZoneJson v = ZoneJson::array();
    for (std::size_t i = 0; i < vertices; ++i) v.push_back(ZoneJson::array({static_cast<int>(i % 80), lon}));
    return ZoneJson{{"vertices", v}};
}

// The race's own leg, checkpoints in group order 2, 1, 1.
ZoneJson good_post(ZoneJson zones = ZoneJson::array({zone_of(3)})) {
    // Group 2 comes first here but last in the race: the order of groups is free, while the order
    // inside a group is not.
    return ZoneJson{{"leg",
                     {{"_id", {{"race_id", 779}, {"num", 1}}},
                      {"start", {{"date", 1'789'000'000'000}, {"lat", 45}, {"lon", -30}}},
                      {"checkpoints", ZoneJson::array({checkpoint(2, point(44, -20), point(46, -20)),
                                                       checkpoint(1, point(45.5, -25), point(46.5, -25)),
                                                       checkpoint(1, point(44.5, -25), point(43.5, -25))})},
                      {"restrictedZones", zones}}}};
}

// An empty result means the post was accepted.
std::string error_of(const ZoneJson& post) {
    const auto checked = check_zones_post(post.dump(), race_779_1());
    return checked ? "" : checked.error().chain();
}

TEST(ZonesPost, GoodPostGivesItsZonesInOrder) {
    // The zones differ in vertex count and longitude, so a swapped order would show.
    const auto zones = check_zones_post(good_post(ZoneJson::array({zone_of(3), zone_of(4, 2)})).dump(), race_779_1());
    ASSERT_TRUE(zones) << zones.error().chain();
    ASSERT_EQ(zones->size(), 2u);
    EXPECT_EQ(zones->at(1).points.size(), 4u);
    EXPECT_EQ(zones->at(1).points.at(0).lon, 2);
    EXPECT_FALSE(zones->at(0).name);
}

TEST(ZonesPost, Refusals) {
    struct Case {
        const char* name;
        ZoneJson post;
        std::string error;  // "" passes; else the start of the message
    };
    std::vector<Case> cases;
    // Builds a fresh post on each call and hands its leg to the change by reference, so no case
    // sees another's edits.
    auto with = [](auto change) {
        ZoneJson post = good_post();
        change(post["leg"]);
        return post;
    };
    cases.push_back({"other leg", with([](ZoneJson& leg) { leg["_id"]["num"] = 2; }), "the leg is 779_2, not 779_1"});
    // This start is not the race's either, yet the message is about the place: coordinates are
    // checked before they are compared.
    cases.push_back(
        {"start latitude 91", with([](ZoneJson& leg) {
             leg["start"]["lat"] = 91;
             leg["start"]["lon"] = 0;
         }),
         "the start: 91, 0 is no place (latitude within \u00b190\u00b0, longitude within \u00b1180\u00b0)"});
    cases.push_back({"start 0.0009 off", with([](ZoneJson& leg) {
                         leg["start"]["lat"] = 45.0009;
                         leg["start"]["lon"] = -30.0009;
                     }),
                     ""});
    // -30.001 lies 0.001 and a little more from -30 as doubles (45.001 lies a little less from 45).
    cases.push_back({"start 0.001 off", with([](ZoneJson& leg) { leg["start"]["lon"] = -30.001; }),
                     "the leg's start is not the race's"});
    // Unlike the position, the time has no tolerance.
    cases.push_back({"start 1 ms off", with([](ZoneJson& leg) { leg["start"]["date"] = 1'789'000'000'001; }),
                     "the leg's start is not the race's"});
    // Latitude 99 is no place, so this message also shows that the count is checked before the
    // points.
    cases.push_back({"65 checkpoints", with([](ZoneJson& leg) {
                         leg["checkpoints"] = ZoneJson::array();
                         for (int i = 0; i < 65; ++i)
                             leg["checkpoints"].push_back(checkpoint(1, point(99, 0), point(0, 0)));
                     }),
                     "65 checkpoints: 64 at most"});
    // Messages count from 1 in posted order, so index 1 is checkpoint 2.
    cases.push_back({"checkpoint end no place", with([](ZoneJson& leg) { leg["checkpoints"][1]["end"]["lon"] = 181; }),
                     "checkpoint 2's end: 46.5, 181 is no place"});
    // Indexes 1 and 2 are both of group 1, so the swap changes the order within a group.
    cases.push_back({"same group in the other order",
                     with([](ZoneJson& leg) { std::swap(leg["checkpoints"][1], leg["checkpoints"][2]); }),
                     "the leg's checkpoints are not the race's"});
    // Index 0 is the group 2 checkpoint. A gate that is not enforced still has to be in the post.
    cases.push_back({"the gate not enforced left out", with([](ZoneJson& leg) { leg["checkpoints"].erase(0); }),
                     "the leg's checkpoints are not the race's"});
    cases.push_back({"201 zones", with([](ZoneJson& leg) {
                         leg["restrictedZones"] = ZoneJson::array();
                         for (int i = 0; i < 201; ++i) leg["restrictedZones"].push_back(zone_of(3));
                     }),
                     "201 zones: 200 at most"});
    // Ten zones of 10000 and one of 1 make 100001. The last zone is also too small by itself, so
    // the total is checked before the size of each zone.
    cases.push_back({"100 001 vertices", with([](ZoneJson& leg) {
                         leg["restrictedZones"] = ZoneJson::array();
                         for (int i = 0; i < 10; ++i) leg["restrictedZones"].push_back(zone_of(10'000));
                         leg["restrictedZones"].push_back(zone_of(1));
                     }),
                     "100001 vertices in all: 100000 at most"});
    cases.push_back({"10 000 vertices",
                     with([](ZoneJson& leg) { leg["restrictedZones"] = ZoneJson::array({zone_of(10'000)}); }), ""});
    cases.push_back({"10 001 vertices",
                     with([](ZoneJson& leg) { leg["restrictedZones"] = ZoneJson::array({zone_of(10'001)}); }),
                     "zone 1 has 10001 vertices: 3 to 10000"});
    // Added after the three-vertex zone of the good post, which makes it zone 2.
    cases.push_back({"second zone of 2", with([](ZoneJson& leg) { leg["restrictedZones"].push_back(zone_of(2)); }),
                     "zone 2 has 2 vertices: 3 to 10000"});
    cases.push_back({"vertex at 181",
                     with([](ZoneJson& leg) { leg["restrictedZones"][0]["vertices"][0] = point(10, 181); }),
                     "zone 1: 10, 181 is no place"});
    cases.push_back({"extra key in a point", with([](ZoneJson& leg) { leg["start"]["x"] = 1; }),
                     "the body is not a leg's zones: "});
    // Written out as 1.0, which equals 1 but is not accepted for a whole number.
    cases.push_back(
        {"num 1.0", with([](ZoneJson& leg) { leg["_id"]["num"] = 1.0; }), "the body is not a leg's zones: "});
    cases.push_back({"num -1", with([](ZoneJson& leg) { leg["_id"]["num"] = -1; }), "the body is not a leg's zones: "});
    // Null does not stand for an empty list; the array-form test below shows that [] passes.
    cases.push_back({"null list", with([](ZoneJson& leg) { leg["restrictedZones"] = nullptr; }),
                     "the body is not a leg's zones: "});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = error_of(c.post);
        if (c.error.empty()) {
            EXPECT_EQ(error, "");
        } else {
            // Only the start is compared, because the reader's own words follow the colon in some
            // messages.
            EXPECT_TRUE(error.starts_with(c.error)) << error;
        }
    }
}

TEST(ZonesPost, ArrayFormAndReaderMessageNamesTheRecord) {
    // The same leg with each record as a list of its values in field order, without keys: the id,
    // the start as date, latitude and longitude, the checkpoints, then an empty list of zones. The
    // outermost array holds the post's single field, the leg.
    const ZoneJson post = ZoneJson::array({ZoneJson::array(
        {ZoneJson::array({779, 1}), ZoneJson::array({1'789'000'000'000, 45, -30}),
         ZoneJson::array({ZoneJson::array({2, ZoneJson::array({44, -20}), ZoneJson::array({46, -20})}),
                          ZoneJson::array({1, ZoneJson::array({45.5, -25}), ZoneJson::array({46.5, -25})}),
                          ZoneJson::array({1, ZoneJson::array({44.5, -25}), ZoneJson::array({43.5, -25})})}),
         ZoneJson::array()})});
    EXPECT_EQ(error_of(post), "");
    const std::string error = error_of(ZoneJson{{"leg", {{"_id", ZoneJson::array({779})}}}});
    EXPECT_NE(error.find("struct PostedLegId"), std::string::npos) << error;
    EXPECT_NE(error.find("line 1 column"), std::string::npos) << error;
}

TEST(ZonesPost, SizeLimitBeforeReading) {
    std::string body = good_post().dump();
    // JSON allows blanks after the value, so the padding changes the size and nothing else.
    body.resize(kZonesBodyLimit, ' ');
    EXPECT_TRUE(check_zones_post(body, race_779_1())) << "exactly the limit is read";
    // One byte more, 2097153, is refused on size although the JSON is still good.
    body.push_back(' ');
    const auto refused = check_zones_post(body, race_779_1());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().chain(), "the body is 2097153 bytes: 2097152 at most");
}

}  // namespace
}  // namespace mrv::api
