/*
 * Builds races from a saved JSON list and checks which entries survive, how zones and names are
 * chosen, when the file is read again and which error is kept; separate tests cover the text form
 * of kept zones. ListFile writes the list into a temporary folder and load makes a RaceList
 * pointing at it. The file is read in feed::build_races, which also updates list.state, so a test
 * about rereading or errors must pass the same RaceList to each build.
 */
#include "feed/race_list.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "api/race_fixture.hpp"
#include "api/state_fixture.hpp"
#include "boat/rules.hpp"

namespace mrv::api::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// 13:00 UTC on 10 September 2026. The literal times in the kept zones tests are written to match
// it, so changing it breaks those texts.
const Instant kNow =
    Instant{} + std::chrono::sys_days{std::chrono::year{2026} / 9 / 10}.time_since_epoch() + std::chrono::hours{13};

struct ListFile {
    TempDir dir;
    fs::path path() const { return dir.path() / "list.json"; }
    void write(const nlohmann::json& list) const { write_bytes(path(), list.dump()); }
    // Sets the file time outright instead of relying on the write to move it, since two quick
    // writes can get the same stamp on a coarse file system. Successive calls in one test need
    // different steps.
    void touch(int step) const {
        fs::last_write_time(path(), fs::file_time_type::clock::now() + std::chrono::seconds{step});
    }
    // The source is a plain path, so no download address is set and the build reads the file
    // exactly where write put it.
    feed::RaceList load() const { return feed::load_race_list(path().string(), dir.path() / "data", std::nullopt); }
};

std::vector<std::string> ids(const feed::SharedRaces& races) {
    std::vector<std::string> out;
    for (const auto& r : *races) out.push_back(r.id);
    return out;
}

const boat::Rules& rules() {
    // Loaded once for the whole run. If loading fails, the failure is recorded only in the first
    // test that asks, and later ones work with empty rules.
    static const boat::Rules loaded = [] {
        auto read = boat::load_rules(fs::path(MRV_SOURCE_DIR) / "rules", std::nullopt);
        if (!read) ADD_FAILURE() << read.error().chain();
        return read ? std::move(*read) : boat::Rules{};
    }();
    return loaded;
}

TEST(RaceList, EndedEntriesAndLeftOutTexts) {
    ListFile file;
    // The leg starts 30 days before kNow, and only the entry's own end differs between the two
    // cases.
    auto ended = [](std::string rid, Instant end) {
        auto entry = list_entry(std::move(rid), simple_leg(kNow - std::chrono::days{30}));
        entry["end"] = millis_of(end);
        return entry;
    };
    nlohmann::json data_object = list_entry("5_1", simple_leg(kNow));
    // A data value that is a JSON object is not accepted as a leg, so this entry ends up among the
    // left-out texts.
    data_object["data"] = simple_leg(kNow);
    nlohmann::json no_start = simple_leg(kNow);
    no_start.erase("start");
    // The limit is 604,800 s, or seven days, after the end: 1_1 is one millisecond past it and
    // goes, 2_1 is exactly on it and stays. The entry without a rid and the bare 7 are dropped
    // with no text at all.
    file.write(nlohmann::json::array({
        ended("1_1", kNow - seconds{604'800} - milliseconds{1}),
        ended("2_1", kNow - seconds{604'800}),
        data_object,
        list_entry("ABC_1", simple_leg(kNow)),
        list_entry("ABC_2", no_start),
        nlohmann::json{{"name", "no rid"}},
        7,
    }));
    feed::RaceList list = file.load();
    const auto races = feed::build_races(list, rules(), kNow);
    // The id comes out in lower case, ABC_1 as abc_1, while the left-out texts below keep the
    // spelling of the list.
    EXPECT_EQ(ids(races), (std::vector<std::string>{"2_1", "abc_1"}));
    EXPECT_EQ(list.state.left_out,
              (std::vector<std::string>{"5_1: no leg in the list", "ABC_2: the leg has no start"}));
    // Entries that are left out do not make the build fail.
    EXPECT_FALSE(list.state.error());
}

TEST(RaceList, ZonesBesideTheLegServeALegWithoutItsOwn) {
    ListFile file;
    const nlohmann::json zone{
        {"name", "Beside"},
        {"vertices",
         nlohmann::json::array({{{"lat", 1.5}, {"lon", 1}}, {{"lat", 2}, {"lon", -0.1}}, {{"lat", 2}, {"lon", 2}}})}};
    nlohmann::json beside = list_entry("1_1", simple_leg(kNow));
    beside["restrictedZones"] = nlohmann::json::array({zone});
    nlohmann::json own_leg = simple_leg(kNow);
    // Present but empty, which differs from absent: 2_1 must end with no zones although its entry
    // has one beside the leg.
    own_leg["restrictedZones"] = nlohmann::json::array();
    nlohmann::json both = list_entry("2_1", own_leg);
    both["restrictedZones"] = nlohmann::json::array({zone});
    file.write(nlohmann::json::array({beside, both}));
    feed::RaceList list = file.load();
    const auto races = feed::build_races(list, rules(), kNow);
    ASSERT_EQ(ids(races), (std::vector<std::string>{"1_1", "2_1"}));
    ASSERT_EQ((*races)[0].zones.size(), 1u);
    EXPECT_EQ((*races)[0].zones[0].name, "Beside");
    ASSERT_EQ((*races)[0].zones[0].points.size(), 3u);
    // The vertices mix whole and fractional JSON numbers, and both kinds have to be read as
    // coordinates.
    EXPECT_EQ((*races)[0].zones[0].points[0].lat, 1.5);
    EXPECT_EQ((*races)[0].zones[0].points[1].lon, -0.1);
    EXPECT_TRUE((*races)[1].zones.empty()) << "the leg's own list, empty, wins";
}

TEST(RaceListNames, JoinedOnlyForRacesOfSeveralLegs) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> legs;  // rid, legName
        std::vector<std::string> names;
    };
    // With two legs the leg name is joined on, with one it is dropped, and a leg name equal to the
    // race name is not repeated, so "Race" does not become "Race · Race".
    const Case cases[] = {
        {"two legs", {{"779_1", "Leg 1"}, {"779_2", "Leg 2"}}, {"Race \u00b7 Leg 1", "Race \u00b7 Leg 2"}},
        {"one leg", {{"779_1", "Leg 1"}}, {"Race"}},
        {"same name", {{"779_1", "Race"}, {"779_2", "Leg 2"}}, {"Race", "Race \u00b7 Leg 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListFile file;
        nlohmann::json list = nlohmann::json::array();
        for (std::size_t i = 0; i < c.legs.size(); ++i) {
            // Each leg starts an hour after the one before, so list order and start order agree
            // and the expected names hold under either.
            auto entry = list_entry(c.legs[i].first, simple_leg(kNow + std::chrono::hours{static_cast<int>(i)}));
            entry["legName"] = c.legs[i].second;
            list.push_back(entry);
        }
        file.write(list);
        feed::RaceList races = file.load();
        std::vector<std::string> names;
        for (const auto& r : *feed::build_races(races, rules(), kNow)) names.push_back(r.name);
        EXPECT_EQ(names, c.names);
    }
}

TEST(RaceList, ReadAgainOnlyWhenTheFileTimeChanges) {
    ListFile file;
    file.write(nlohmann::json::array({list_entry("1_1", simple_leg(kNow))}));
    feed::RaceList list = file.load();
    EXPECT_EQ(ids(feed::build_races(list, rules(), kNow)), std::vector<std::string>{"1_1"});
    // The old file time is put back after the rewrite, so the content changes but the stamp does
    // not, and the build must still give 1_1. Moving the stamp then brings in 2_1.
    const auto written = fs::last_write_time(file.path());
    file.write(nlohmann::json::array({list_entry("2_1", simple_leg(kNow))}));
    fs::last_write_time(file.path(), written);
    EXPECT_EQ(ids(feed::build_races(list, rules(), kNow)), std::vector<std::string>{"1_1"});
    file.touch(5);
    EXPECT_EQ(ids(feed::build_races(list, rules(), kNow)), std::vector<std::string>{"2_1"});
}

TEST(RaceList, AnIdTwiceFailsAndAMendedFileClearsTheBuildsError) {
    ListFile file;
    const auto entry = list_entry("779_1", simple_leg(kNow));
    file.write(nlohmann::json::array({entry}));
    feed::RaceList list = file.load();
    ASSERT_EQ(feed::build_races(list, rules(), kNow)->size(), 1u);

    file.write(nlohmann::json::array({entry, entry}));
    file.touch(5);
    // A repeated id fails the whole list rather than one entry, and the races of the last good
    // build stay in place.
    EXPECT_EQ(ids(feed::build_races(list, rules(), kNow)), std::vector<std::string>{"779_1"});
    EXPECT_EQ(list.state.error(), "the race id 779_1 twice in the list");
    // The same broken file is not read again.
    feed::build_races(list, rules(), kNow);

    file.write(nlohmann::json::array({entry}));
    // The stamp must differ from the one set by touch(5), or the mended file would not be read and
    // the error would remain.
    file.touch(10);
    EXPECT_EQ(feed::build_races(list, rules(), kNow)->size(), 1u);
    EXPECT_FALSE(list.state.error());
}

TEST(RaceList, ADownloadsErrorStaysThroughABuild) {
    ListFile file;
    file.write(nlohmann::json::array({list_entry("1_1", simple_leg(kNow))}));
    feed::RaceList list = file.load();
    // Set by hand as a failed download would leave it. It is kept apart from the build's own
    // error, so a good build must not clear it.
    list.state.download_error = "the list from http://x/ is empty";
    feed::build_races(list, rules(), kNow);
    EXPECT_EQ(list.state.error(), "the list from http://x/ is empty");
}

TEST(RaceList, NotAnArrayIsTheBuildsError) {
    ListFile file;
    write_bytes(file.path(), "{}");
    feed::RaceList list = file.load();
    // There is no earlier good build to fall back on, so the result is an empty list, still safe
    // to dereference.
    EXPECT_TRUE(feed::build_races(list, rules(), kNow)->empty());
    ASSERT_TRUE(list.state.error());
    EXPECT_TRUE(list.state.error()->starts_with("the race list is not a JSON array: ")) << *list.state.error();
}

TEST(RaceList, NoFileNoRacesNoError) {
    ListFile file;
    feed::RaceList list = file.load();
    // A list that has not been saved yet is a normal state: the build gives an empty list and no
    // error.
    EXPECT_TRUE(feed::build_races(list, rules(), kNow)->empty());
    EXPECT_FALSE(list.state.error());
}

TEST(RaceList, SourcesAndTheCopy) {
    struct Case {
        const char* name;
        std::string source;
        std::optional<std::string> files_url;
        std::optional<std::string> address;
        std::optional<std::string> copy;
    };
    const Case cases[] = {
        {"https address", "https://h/races/list.json", "https://f/", "https://h/races/list.json",
         "https://f/races/list.json"},
        {"capitals make a path", "HTTPS://h/list.json", std::nullopt, std::nullopt, std::nullopt},
        {"copy equal to the address", "https://f/races/list.json", "https://f", "https://f/races/list.json",
         std::nullopt},
        {"blank file host", "http://h/l.json", "  ", "http://h/l.json", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const feed::RaceList list = feed::load_race_list(c.source, "/data", c.files_url);
        EXPECT_EQ(list.address, c.address);
        EXPECT_EQ(list.copy_address, c.copy);
        // A downloaded list is saved under the data folder, while a path source is used where it
        // lies.
        EXPECT_EQ(list.list_path, c.address ? fs::path("/data/races/list.json") : fs::path(c.source));
    }
}

TEST(KeptZones, WrittenInIdOrderAndReadBack) {
    feed::KeptZonesMap kept;
    const boat::RaceZone zone{.name = std::nullopt, .points = {{1, 2}, {3, 4.5}, {5, 6}}};
    // b_1 goes in before a_1 so that the order of the text cannot come from the order of
    // insertion. The 250 ms show that a fraction is written only when there is one: a_1 ends in
    // 13:00:00Z.
    kept["b_1"] = feed::KeptZones{.updated = kNow + milliseconds{250}, .zones = {zone}};
    kept["a_1"] = feed::KeptZones{.updated = kNow, .zones = {}};
    const std::string text = feed::write_kept_zones_text(kept);
    EXPECT_LT(text.find("\"a_1\""), text.find("\"b_1\""));
    EXPECT_NE(text.find("\"updated\": \"2026-09-10T13:00:00.250Z\""), std::string::npos) << text;
    EXPECT_NE(text.find("\n    \"zones\": ["), std::string::npos) << text;
    EXPECT_NE(text.back(), '\n');
    // The form of a JSON writer's two-space indentation, whole.
    nlohmann::ordered_json same = nlohmann::ordered_json::object();
    same["a_1"] = {{"updated", "2026-09-10T13:00:00Z"}, {"zones", nlohmann::ordered_json::array()}};
    nlohmann::ordered_json points = nlohmann::ordered_json::array();
    for (const auto& p : zone.points) points.push_back({{"lat", p.lat}, {"lon", p.lon}});
    same["b_1"] = {{"updated", "2026-09-10T13:00:00.250Z"},
                   {"zones", nlohmann::ordered_json::array({{{"name", nullptr}, {"points", points}}})}};
    // Comparing the whole text fixes indentation, key order and number form together, including
    // 1.0 for a whole coordinate and null for a zone without a name.
    EXPECT_EQ(text, same.dump(2));
    EXPECT_EQ(feed::write_kept_zones_text({}), "{}");
    const auto back = feed::read_kept_zones(text);
    ASSERT_TRUE(back) << back.error().chain();
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ(back->at("b_1").updated, kNow + milliseconds{250});
    EXPECT_TRUE(feed::same_zones(back->at("b_1").zones, {zone}));
}

TEST(KeptZones, ReaderRules) {
    struct Case {
        const char* name;
        std::string text;
        bool reads;
    };
    // The offset time is the same instant as 13:00Z. Unknown keys and an absent name are
    // tolerated, but a repeated known key, a missing zones list or text after the object refuses
    // the whole text.
    const Case cases[] = {
        {"offset time", R"({"a":{"updated":"2026-09-10T15:00:00+02:00","zones":[]}})", true},
        {"unknown keys ignored", R"({"a":{"updated":"2026-09-10T13:00:00Z","zones":[],"x":1}})", true},
        {"name absent", R"({"a":{"updated":"2026-09-10T13:00:00Z","zones":[{"points":[]}]}})", true},
        {"key twice", R"({"a":{"updated":"2026-09-10T13:00:00Z","updated":"2026-09-10T13:00:00Z","zones":[]}})", false},
        {"missing zones", R"({"a":{"updated":"2026-09-10T13:00:00Z"}})", false},
        {"text after", R"({} x)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feed::read_kept_zones(c.text).has_value(), c.reads);
    }
    // An id given twice is not refused, unlike a key repeated inside one entry: the later entry
    // wins, here the one a day after kNow.
    const auto later = feed::read_kept_zones(
        R"({"a":{"updated":"2026-09-10T13:00:00Z","zones":[]},"a":{"updated":"2026-09-11T13:00:00Z","zones":[]}})");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->at("a").updated, kNow + std::chrono::days{1});
}

}  // namespace
}  // namespace mrv::api::test
