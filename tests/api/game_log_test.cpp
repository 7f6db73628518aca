// The game log on disk: repeats skipped per kind, one file per UTC day, a folder that cannot be
// made warned about once, a line cut short mended before the next one, and the posts' lines.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/game/game_log.hpp"
#include "game_fixture.hpp"

namespace mrv::api::test {
namespace {

// A last line without its line feed counts as a line here too, and a file that cannot be opened
// gives an empty list, so the tests check the size before they index.
std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Binary, so the bytes are compared just as they lie on disk; lines_of would hide whether the last
// line has its line feed.
std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The last second of a UTC day: 1.5 s later it is 00:00:00.500 on the 11th, which moves the log to
// another file.
const Instant kDay = sys_days(year(2026) / 9 / 10) + hours(23) + minutes(59) + seconds(59);

TEST(GameLogFile, RepeatsPerKindAndDays) {
    TempDir dir;
    Instant now = kDay;
    // The clock is captured by reference, so adding to `now` moves the log's time. `now` has to
    // outlive the log and is declared before it.
    GameLog log = open_game_log(dir.path() / "game-watch", [&now] { return now; });
    // Opening alone makes no folder; that waits for a line to write.
    EXPECT_FALSE(fs::exists(dir.path() / "game-watch"));
    struct Item {
        const char* kind;
        const char* repeat;
    };
    // Nine items give eight lines: only the second boat A is skipped. Wind A is written although a
    // boat had the same text, since each kind is compared with its own last one. An empty repeat
    // text turns the skipping off, so both fleets and both routes are written.
    const Item items[] = {{"boat", "A"}, {"boat", "A"}, {"boat", "B"}, {"boat", "A"}, {"wind", "A"},
                          {"fleet", ""}, {"fleet", ""}, {"route", ""}, {"route", ""}};
    for (const Item& item : items) write_game_log(log, item.kind, item.repeat, Json{{"x", item.repeat}});
    now += milliseconds(1500);  // the next UTC day
    write_game_log(log, "boat", "A", Json{{"x", 1}});  // still the last boat: skipped
    write_game_log(log, "boat", "C", Json{{"x", 2}});
    // An array has no keys to put beside `kind` and `at`, so the line holds those two alone.
    write_game_log(log, "track", "", Json::array({1}));

    const auto first = lines_of(dir.path() / "game-watch/api-2026-09-10.jsonl");
    const std::vector<std::string> kinds{"boat", "boat", "boat", "wind", "fleet", "fleet", "route", "route"};
    ASSERT_EQ(first.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(i);
        const Json line = Json::parse(first[i]);
        EXPECT_EQ(line["kind"], kinds[i]);
        EXPECT_EQ(line["at"], "2026-09-10T23:59:59Z");
        // `kind`, `at` and the body's own `x`, with nothing added.
        EXPECT_EQ(line.size(), 3u);
    }
    EXPECT_EQ(Json::parse(first[1])["x"], "B");
    EXPECT_EQ(Json::parse(first[2])["x"], "A");  // A, B, A: three lines
    const auto second = lines_of(dir.path() / "game-watch/api-2026-09-11.jsonl");
    ASSERT_EQ(second.size(), 2u);
    // Compared as text, which also fixes the order of the keys and the milliseconds, shown only
    // when they are not zero.
    EXPECT_EQ(second[0], R"({"kind":"boat","at":"2026-09-11T00:00:00.500Z","x":2})");
    EXPECT_EQ(second[1], R"({"kind":"track","at":"2026-09-11T00:00:00.500Z"})");
}

TEST(GameLogFile, AFileCutShortGetsItsLineFeed) {
    TempDir dir;
    // The second line stops halfway without a line feed. The name carries kDay's date, so the log
    // opened below appends to this very file.
    write_bytes(dir.path() / "game-watch/api-2026-09-10.jsonl", "{\"kind\":\"boat\"}\n{\"kind\":\"bo");
    GameLog log = open_game_log(dir.path() / "game-watch", [] { return kDay; });
    write_game_log(log, "wind", "W", Json{{"x", 1}});
    // The cut piece stays as it was on a line of its own, so it spoils only itself and the new
    // line can still be parsed.
    EXPECT_EQ(read_all(dir.path() / "game-watch/api-2026-09-10.jsonl"),
              "{\"kind\":\"boat\"}\n{\"kind\":\"bo\n{\"kind\":\"wind\",\"at\":\"2026-09-10T23:59:59Z\",\"x\":1}\n");
}

TEST(GameLogFile, AFolderThatCannotBeMadeWarnsOnce) {
    TempDir dir;
    // A plain file stands where a parent folder is needed, so making `blocked/game-watch` fails.
    write_bytes(dir.path() / "blocked", "a file where the folder should be");
    LogCapture capture;
    Instant now = kDay;
    GameLog log = open_game_log(dir.path() / "blocked/game-watch", [&now] { return now; });
    write_game_log(log, "boat", "A", Json{{"x", 1}});
    write_game_log(log, "boat", "A", Json{{"x", 1}});  // not remembered: tried again
    write_game_log(log, "wind", "B", Json{{"x", 1}});
    const std::string text = capture.text();
    const std::string warning = "the game's answers are not being written down: ";
    EXPECT_NE(text.find(warning), std::string::npos) << text;
    // The first and the last place found are the same only if the warning stands there once,
    // though three writes failed.
    EXPECT_EQ(text.find(warning), text.rfind(warning)) << text;
    EXPECT_EQ(text.find("the game's answers go to"), std::string::npos);

    // With the obstacle gone the same log recovers without being opened again. Boat A is written
    // because failed writes were not remembered as its last text, and the single line shows that
    // they were not kept for later either.
    fs::remove(dir.path() / "blocked");
    write_game_log(log, "boat", "A", Json{{"x", 1}});
    EXPECT_NE(capture.text().find("the game's answers go to"), std::string::npos);
    EXPECT_EQ(lines_of(dir.path() / "blocked/game-watch/api-2026-09-10.jsonl").size(), 1u);
}

// The same posts run with the log off and on and must get the same answers; only the folder on
// disk may differ. Each round has its own server, so the first boat is new both times.
TEST(GameLogFile, PostsWriteTheirLines) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        GameServed served(on);
        // Both values change on the way: longitude 190 is logged as 190 - 360 = -170, and 20:30 at
        // +02:00 as 18:30Z.
        const std::string boat = R"({"lat":10,"lon":190,"calcTime":"2026-09-10T20:30:00+02:00"})";
        run_steps(
            served.port(),
            {
                {"a boat", "POST", "/api/game/boat", boat, 200, R"({"new":true,"calcTime":"2026-09-10T18:30:00Z"})"},
                {"the same boat", "POST", "/api/game/boat", boat, 200,
                 R"({"new":false,"calcTime":"2026-09-10T18:30:00Z"})"},
                {"a refused boat", "POST", "/api/game/boat",
                 R"({"lat":10,"lon":10,"sail":0,"calcTime":"2026-09-10T18:30:00Z"})", 400,
                 R"({"error":"no sail 0: 1 to 7, autosail apart"})"},
                {"a wind", "POST", "/api/game/wind", R"({"lastWindUpdate":"2026-09-10T09:30:00Z"})", 200,
                 R"({"new":true,"cycle":"2026-09-10T06:00:00Z"})"},
                {"an empty fleet", "POST", "/api/game/fleet", R"({"boats":[]})", 200, R"({"boats":0})"},
                {"a track", "POST", "/api/game/track", R"({"race":"779_1","points":[[5,1,1],[3,1,1]]})", 200,
                 R"({"points":2})"},
            });
        const fs::path folder = served.root() / "data/game-watch";
        EXPECT_EQ(fs::exists(folder), on);
        if (!on) continue;
        const auto lines = lines_of(folder / "api-2026-09-10.jsonl");
        // Six posts leave four lines: the repeated boat and the refused one write none, while the
        // empty fleet does.
        ASSERT_EQ(lines.size(), 4u);
        const Json first = Json::parse(lines[0]);
        std::vector<std::string> keys;
        for (const auto& [key, value] : first.items()) keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"kind", "at", "boat"}));
        // Fields that were not posted are left out, not written as null.
        EXPECT_EQ(first["boat"].dump(), R"({"lat":10.0,"lon":-170.0,"calcTime":"2026-09-10T18:30:00Z"})");
        EXPECT_EQ(Json::parse(lines[1])["wind"].dump(), R"({"lastWindUpdate":"2026-09-10T09:30:00Z"})");
        EXPECT_EQ(Json::parse(lines[1])["cycle"], "2026-09-10T06:00:00Z");
        EXPECT_EQ(Json::parse(lines[2])["fleet"].dump(), R"({"boats":[]})");
        // Posted as 5 then 3, the points are logged in order of time.
        EXPECT_EQ(Json::parse(lines[3])["track"]["points"][0]["ts"], 3);
    }
}

}  // namespace
}  // namespace mrv::api::test
