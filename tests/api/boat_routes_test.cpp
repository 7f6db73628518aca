// The boats endpoints through a real server on loopback: the answers, their JSON refusals (a
// repeated key included) and the path id as the page sends it.
#include "api/boats/boat_routes.hpp"

#include <gtest/gtest.h>

#include "boats_fixture.hpp"
#include "support/http_client.hpp"
#include "support/test_server.hpp"

namespace mrv::api {
namespace {

using nlohmann::ordered_json;
using test_support::get;
using test_support::TestServer;

// GoogleTest makes a new fixture object for each test, so each one talks to a server of its own
// and reads the port from it.
class BoatRoutes : public ::testing::Test {
protected:
    static http::Router router() {
        http::Router r;
        // The route setup takes a shared_ptr, but the rules belong to packaged_rules(). The empty
        // deleter lets the last pointer go without freeing them. The pointer does not keep them
        // alive either, so they must outlive the server.
        add_boat_routes(r, std::shared_ptr<const boat::Rules>(&testing_support::packaged_rules(), [](auto*) {}));
        return r;
    }
    TestServer server_{router()};
};

TEST_F(BoatRoutes, Answers) {
    struct Case {
        std::string path;
        std::string pointer;
        std::string want;  // the value as written
    };
    // Tack times can be traced through the rows. At 10 knots the curve is 0.0 and the time is
    // timerLw times the ratio, 300 × 0.5 = 150 s; at 30 knots the curve is 1.0 and it is timerHw
    // times the ratio, 660 × 0.5 = 330 s. Stamina 0 makes the 150 s four times as long, 600 s. The
    // angle -190 wraps to -190 + 360 = 170. A plus in a query can stand for a space; "tws=+10" is
    // 10.0 either way, as the number reader accepts both.
    const Case table[] = {
        {"/api/boats", "/gameRules", R"("vr-v2")"},
        {"/api/boats", "/options/5", R"({"name":"winch","code":"w"})"},
        {"/api/boats", "/options/9", R"({"name":"autosail","code":"a"})"},
        {"/api/boats", "/sails/4",
         R"({"id":5,"name":"Code0","key":"code0","short":"C0","label":"Code 0","requires":"reach"})"},
        {"/api/boats?x=1&x=2", "/sails/0/requires", "null"},
        {"/api/boats/imoca", "/derived/sailsByOption", R"({"base":[1,2],"light":[4,7],"heavy":[3,6],"reach":[5]})"},
        {"/api/boats/imoca", "/derived/winch/tack",
         R"({"std":{"lw":300.0,"hw":660.0,"ratio":0.5},"pro":{"lw":300.0,"hw":660.0,"ratio":0.7},"legacy":false})"},
        {"/api/boats/imoca/speed?tws=10", "/penalties/tack",
         R"({"seconds":150.0,"ratio":0.5,"staminaCost":14.4,"timerLw":300.0,"timerHw":660.0,"curve":0.0,)"
         R"("legacy":false})"},
        {"/api/boats/imoca/speed?tws=10", "/combined/tackAndSailChange/staminaCost", "43.2"},
        {"/api/boats/imoca/speed?tws=10&options=m", "/combined/tackAndSailChange/staminaCost", "37.44"},
        {"/api/boats/imoca/speed?tws=10", "/point", "null"},
        {"/api/boats/imoca/speed?tws=10&stamina=0", "/penalties/tack/seconds", "600.0"},
        {"/api/boats/imoca/speed?tws=30", "/penalties/tack/curve", "1.0"},
        {"/api/boats/imoca/speed?tws=30", "/penalties/tack/seconds", "330.0"},
        {"/api/boats/imoca/speed?tws=10&options=j", "/penalties/tack/staminaCost", "12.0"},
        {"/api/boats/imoca/speed?tws=10&options=w", "/penalties/tack/ratio", "0.7"},
        {"/api/boats/imoca/speed?tws=10&twa=-190", "/point/twa", "170.0"},
        {"/api/boats/imoca/speed?tws=10&speed=3&options=Light,%20HEAVY%20,reach", "/optionsCode", R"("lhr")"},
        {"/api/boats/imoca/speed?tws=+10", "/tws", "10.0"},
        {"/api/boats/imoca/polar?tws=10", "/currentSail", "null"},
        {"/api/boats/imoca/polar?tws=10&sail=Code0&options=r", "/currentSail", "5"},
        {"/api/boats/imoca/table", "/twa/0", "0.0"},
        {"/api/boats/imoca/table?twaStep=45", "/twa", "[0.0,45.0,90.0,135.0,180.0]"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.path + " " + c.pointer);
        const auto answer = get(server_.port(), c.path);
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.header("content-type"), "application/json");
        // The ordered form keeps the keys as the server sent them, so the dumped text below pins
        // their order too, and that a whole number is written 300.0 and not 300.
        const ordered_json body = ordered_json::parse(answer.body);
        const ordered_json::json_pointer pointer(c.pointer);
        // contains is also true for a key whose value is null, so a wanted "null" means that the
        // key is there. The check must come first: operator[] on a const value needs the pointer
        // to lead to something.
        ASSERT_TRUE(body.contains(pointer));
        EXPECT_EQ(body[pointer].dump(), c.want);
    }
}

TEST_F(BoatRoutes, ListsAndCounts) {
    const ordered_json list = ordered_json::parse(get(server_.port(), "/api/boats").body);
    EXPECT_EQ(list["boats"].size(), 16u);
    EXPECT_EQ(list["options"].size(), 10u);

    const auto detail = get(server_.port(), "/api/boats/imoca");
    const ordered_json imoca = ordered_json::parse(detail.body);
    EXPECT_EQ(imoca.size(), 24u);
    // The position counts, not just the presence: derived has to be the last of the 24 keys.
    EXPECT_EQ(std::prev(imoca.end()).key(), "derived");
    EXPECT_NE(detail.body.find(R"("speedRatio":1.0,)"), std::string::npos);

    const ordered_json polar = ordered_json::parse(get(server_.port(), "/api/boats/imoca/polar?tws=10").body);
    EXPECT_EQ(polar["sails"].size(), 2u);
    EXPECT_EQ(polar["envelope"]["speeds"].size(), 181u);
    EXPECT_EQ(
        ordered_json::parse(get(server_.port(), "/api/boats/imoca/polar?tws=10&options=lhr").body)["sails"].size(), 7u);

    const ordered_json table = ordered_json::parse(get(server_.port(), "/api/boats/imoca/table").body);
    // 37 angles are what steps of 5 degrees give from 0 to 180 with both ends counted, 180 / 5 +
    // 1.
    EXPECT_EQ(table["twa"].size(), 37u);
    EXPECT_EQ(table["tws"].size(), 41u);
}

TEST_F(BoatRoutes, Refusals) {
    const std::string unknown_sail =
        R"(unknown sail "Auto": use an id 1 to 7 or a name (Jib, Spi, Staysail, LightJib, Code0, HeavyGnk, LightGnk))";
    struct Case {
        std::string path;
        long status;
        std::string message;
    };
    // The path id is percent-decoded but not trimmed, so imoca%20 is looked up as "imoca ". A
    // repeated key is refused before the boat is looked up, so the polar of "nope" answers 400 and
    // not 404. The cell count includes both ends: 180 / 0.5 + 1 = 361 angles and 70 / 0.25 + 1 =
    // 281 wind speeds make 101441 cells, over the limit of 20000.
    const Case table[] = {
        {"/api/boats/nope", 404, R"(no boat "nope" in the rules (GET /api/boats lists them))"},
        {"/api/boats/IMOCA", 404, R"(no boat "IMOCA" in the rules (GET /api/boats lists them))"},
        {"/api/boats/imoca%20", 404, R"(no boat "imoca " in the rules (GET /api/boats lists them))"},
        {"/api/boats/nope/speed?tws=10", 404, R"(no boat "nope" in the rules (GET /api/boats lists them))"},
        {"/api/boats/imoca/speed?tws=-2.5", 400, "bad tws -2.5: knots, 0 or more"},
        {"/api/boats/imoca/speed", 400, "tws is required (true wind speed, knots)"},
        {"/api/boats/imoca/speed?tws=%20", 400, "tws is required (true wind speed, knots)"},
        {"/api/boats/imoca/speed?tws=10&stamina=100.5", 400, "bad stamina 100.5: percent, 0 to 100"},
        {"/api/boats/imoca/speed?tws=10&tws=12", 400, "Failed to deserialize query string: duplicate field `tws`"},
        {"/api/boats/nope/polar?tws=10&tws=12", 400, "Failed to deserialize query string: duplicate field `tws`"},
        {"/api/boats/imoca/polar?tws=10&sail=Code0", 400, "the Code 0 needs the reach option"},
        {"/api/boats/imoca/polar?tws=10&sail=Auto", 400, unknown_sail},
        {"/api/boats/imoca/polar?tws=10&clamp=MAYBE", 400, R"(bad clamp "maybe": use 0 or 1)"},
        {"/api/boats/imoca/table?twaStep=0.5&twsStep=0.25&twsMax=70", 400,
         "361 × 281 cells is more than 20000: use larger steps"},
        {"/api/boats/imoca/table?twaStep=0.4", 400,
         "twaStep must be 0.5 to 45°, twsStep 0.25 to 10 kt, twsMax 1 to 70 kt"},
        {"/api/boats/imoca/table?twaStep=abc", 400, R"(bad twaStep "abc": a number)"},
        {"/api/boats/imoca/table?twaStep=5&twaStep=10", 400,
         "Failed to deserialize query string: duplicate field `twaStep`"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.path);
        const auto answer = get(server_.port(), c.path);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.header("content-type"), "application/json");
        // The whole body is compared, so it can hold nothing besides the error key. dump leaves
        // non-ASCII text as UTF-8 by default, so the × and ° in the messages must arrive
        // unescaped.
        EXPECT_EQ(answer.body, ordered_json({{"error", c.message}}).dump());
    }
}

}  // namespace
}  // namespace mrv::api
