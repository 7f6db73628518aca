// The extension's bodies as the reader takes them: unknown keys skipped, the array forms, the
// integer widths, the date-times in any offset, and the first failure with its path.
#include <string>

#include <gtest/gtest.h>

#include "api/game/game_records.hpp"

namespace mrv::api {
namespace {

using namespace std::chrono;

// An accepted body needs neither path nor message. For a refused one, an empty message matches any
// text, so such a case fixes only the path.
struct RecordCase {
    const char* name;
    std::string body;
    bool read;
    std::string path = "";  // of the refusal
    std::string message = "";  // the start of the reader's message
};

// Reads each body with the given record and compares the outcome. A template, because each record
// reads into its own type.
template <class T>
void check_cases(const json::Record<T>& record, const std::vector<RecordCase>& cases) {
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = json::read_json(c.body, record);
        EXPECT_EQ(value.has_value(), c.read);
        // The error is looked at only if a refusal was both expected and met, since a value that
        // was read has no error to ask for.
        if (!value && !c.read) {
            EXPECT_EQ(value.error().path, c.path);
            EXPECT_TRUE(value.error().message.starts_with(c.message)) << value.error().message;
        }
    }
}

TEST(GameRecords, BoatBodies) {
    // Put at the end of most bodies, so that calcTime is in order and a refusal comes from the key
    // under test.
    const std::string t = R"("calcTime":"2026-09-10T18:30:00Z")";
    // A missing or doubled key is reported at the body itself, with an empty path and the key
    // named in the message; a wrong value is reported at its key. Sail 300 and -1 do not fit the
    // integer and are refused here, while 9 fits and is left to a later check. A doubled key is
    // refused even when both values agree. The array form goes by position and needs all 15
    // places, with null for what is absent.
    check_cases(game_boat_record(),
                {
                    {"the three required keys", R"({"lat":1,"lon":2,)" + t + "}", true},
                    {"unknown keys holding an object and an array",
                     R"({"x":{"a":[1,{"b":2}]},"lat":1,"y":[[]],"lon":2,)" + t + "}", true},
                    {"no keys", "{}", false, "", "missing field `lat`"},
                    {"no calcTime", R"({"lat":1,"lon":2})", false, "", "missing field `calcTime`"},
                    {"calcTime as a number", R"({"lat":1,"lon":2,"calcTime":1789000000000})", false, "calcTime"},
                    {"a calcTime without its offset", R"({"lat":1,"lon":2,"calcTime":"2026-09-10T18:30:00"})", false,
                     "calcTime"},
                    {"sail 300", R"({"lat":1,"lon":2,"sail":300,)" + t + "}", false, "sail"},
                    {"sail 2.0", R"({"lat":1,"lon":2,"sail":2.0,)" + t + "}", false, "sail"},
                    {"sail -1", R"({"lat":1,"lon":2,"sail":-1,)" + t + "}", false, "sail"},
                    {"sail 9 is left to the checks", R"({"lat":1,"lon":2,"sail":9,)" + t + "}", true},
                    {"options as one text", R"({"lat":1,"lon":2,"options":"foil,hull",)" + t + "}", false, "options"},
                    {"a negative gate counter", R"({"lat":1,"lon":2,"gateGroupCounters":[-1,3],)" + t + "}", true},
                    {"lat given twice", R"({"lat":1,"lat":1,"lon":2,)" + t + "}", false, "", "duplicate field `lat`"},
                    {"the array form of 15",
                     R"([null,null,null,1,2,null,null,null,null,3,null,null,null,null,"2026-09-10T18:30:00Z"])", true},
                    {"the array form of 14", R"([null,null,null,1,2,null,null,null,null,3,null,null,null,null])", false,
                     "", "invalid length 14"},
                });
    // An empty list of options is present and empty, which differs from the sail, which was not
    // given at all. 20:30 at +02:00 is read as 18:30 UTC.
    auto boat =
        json::read_json(R"({"lat":1,"lon":2,"options":[],"calcTime":"2026-09-10T20:30:00+02:00"})", game_boat_record());
    ASSERT_TRUE(boat.has_value());
    EXPECT_EQ(boat->calc_time, sys_days(year(2026) / 9 / 10) + hours(18) + minutes(30));
    ASSERT_TRUE(boat->options.has_value());
    EXPECT_TRUE(boat->options->empty());
    EXPECT_FALSE(boat->sail.has_value());
}

TEST(GameRecords, FleetTrackWindAndStatusBodies) {
    // One whole boat, put into the fleet bodies below. In a fleet a boat without its userId is
    // refused, though a boat posted alone may lack it.
    const std::string b = R"({"userId":"u","lat":1,"lon":2,"calcTime":"2026-09-10T18:30:00Z"})";
    // An outer array is taken as the fleet's array form, whose first place is the list of boats.
    // So in `[boat]` an object stands where the list belongs and is refused at `[0]`, while
    // `[[boat]]` is read. Places count from 0, so the second boat is `boats[1]`.
    check_cases(
        game_fleet_record(),
        {
            {"an empty fleet", R"({"boats":[]})", true},
            {"the second boat without userId",
             R"({"boats":[)" + b + R"(,{"lat":1,"lon":2,"calcTime":"2026-09-10T18:30:00Z"}]})", false, "boats[1]",
             "missing field `userId`"},
            {"a bare list of boats", "[" + b + "]", false, "[0]"},
            {"the list wrapped in an array", "[[" + b + "]]", true},
            {"a boat in its array form with twa before tws",
             R"({"boats":[["u",null,1,2,null,null,-40,12,2,null,null,7,null,null,"2026-09-10T18:30:00Z"]]})", true},
        });
    // A ts may be negative but not a fraction. With both keys missing, only `race` is named, as
    // reading stops at the first failure.
    check_cases(
        game_track_record(),
        {
            {"a negative ts", R"({"race":"779_1","points":[{"ts":-5,"lat":1,"lon":2}]})", true},
            {"a ts of 1.5", R"({"race":"779_1","points":[{"ts":1.5,"lat":1,"lon":2}]})", false, "points[0].ts"},
            {"race twice", R"({"race":"779_1","race":"779_1","points":[]})", false, "", "duplicate field `race`"},
            {"neither race nor points", R"({})", false, "", "missing field `race`"},
        });
    check_cases(
        game_wind_record(),
        {
            {"a null fine update", R"({"lastWindUpdate":"2026-09-10T09:30:00Z","lastFineWindUpdate":null})", true},
            {"milliseconds", R"({"lastWindUpdate":1789000000000})", false, "lastWindUpdate"},
        });
    // `why` takes only words from a fixed set. In the array form a null fills the place of an
    // optional value.
    check_cases(
        extension_status_record(),
        {
            {"why quiet", R"({"version":"1","gameOpen":true,"why":"quiet","account":true,"boat":false})", true},
            {"why storm", R"({"version":"1","gameOpen":true,"why":"storm","account":true,"boat":false})", false, "why",
             "unknown variant `storm`"},
            {"without gameOpen and account", R"({"version":"1","boat":false})", false, "", "missing field `gameOpen`"},
            {"the array form", R"(["1.3",false,"closed",true,null,false])", true},
        });
    // A null fine update reads the same as one left out.
    auto wind =
        json::read_json(R"({"lastWindUpdate":"2026-09-10T09:30:00Z","lastFineWindUpdate":null})", game_wind_record());
    ASSERT_TRUE(wind.has_value());
    EXPECT_FALSE(wind->last_fine_wind_update.has_value());
}

}  // namespace
}  // namespace mrv::api
