// Every way the start can fail, each giving its own error unchanged or its own message.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "api/build_state.hpp"
#include "boat/rules.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/duration_text.hpp"
#include "fetch/lead_list.hpp"
#include "fetch/mirror.hpp"
#include "fetch/model.hpp"
#include "fetch/sqlite_handle.hpp"
#include "fetch/wind_catalogue.hpp"
#include "land/land_index.hpp"
#include "state_fixture.hpp"
#include "wind/run_loading.hpp"

namespace mrv::api::test {
namespace {

// One way to spoil a good configuration. change alters the config and may write files under root;
// expected is called with the changed config after the start has failed, so it can run the failing
// step itself and take its error text instead of a copy of it.
struct FailureCase {
    std::string name;
    std::function<void(ApiConfig&, const fs::path& root)> change;
    std::function<std::string(const ApiConfig&)> expected;  // the whole chain
};

// A catalogue file whose table lacks the columns the listing reads: it opens, but cannot be listed.
void write_unlistable_catalogue(const fs::path& data_dir) {
    fs::create_directories(data_dir);
    auto db =
        fetch::SqliteDb::open((data_dir / "catalogue.sqlite3").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // An ASSERT returns from this helper alone, which has to be void for it; the calling case goes
    // on with the failure recorded.
    ASSERT_TRUE(db.has_value()) << db.error().chain();
    auto made = db->exec("CREATE TABLE messages (model TEXT, product TEXT, cycle TEXT, lead_h INTEGER)");
    ASSERT_TRUE(made.has_value()) << made.error().chain();
}

// Repeats the opening and listing of a catalogue to get the listing's error. The other two
// outcomes give texts of their own, "opened: " with the error or "listed", so a catalogue that
// fails too early or not at all shows up in the comparison.
std::string chain_of_listing(const fs::path& data_dir) {
    auto catalogue = fetch::Catalogue::open(data_dir / "catalogue.sqlite3");
    if (!catalogue) return "opened: " + catalogue.error().chain();
    fetch::WindCatalogue view(*catalogue);
    wind::WindStore store(std::chrono::hours(6));
    auto loaded = wind::load_runs(store, data_dir, view, 2);
    return loaded ? std::string("listed") : loaded.error().chain();
}

// text must be one that parse_duration refuses, since the error is read without a check.
std::string chain_of_duration(const std::string& text) { return fetch::parse_duration(text).error().chain(); }

TEST(BuildStateFailures, EachCauseGivesItsError) {
    // Fixed strings are expected where the start makes its own message, for the game delay and
    // unknown models; the other cases ask the function that fails. A delay can be readable and
    // still too long: 9223372037 s is 9223372037000000000 ns, just above 9223372036854775807, the
    // most a signed 64-bit count holds.
    const std::vector<FailureCase> cases = {
        {"game delay not a duration", [](ApiConfig& c, const fs::path&) { c.game_delay = "soon"; },
         [](const ApiConfig&) { return chain_of_duration("soon"); }},
        {"game delay beyond the store's range",
         [](ApiConfig& c, const fs::path&) { c.game_delay = "9223372036854776s"; },
         [](const ApiConfig&) { return std::string("game delay"); }},
        {"game delay just beyond the store's nanoseconds",
         [](ApiConfig& c, const fs::path&) { c.game_delay = "9223372037"; },
         [](const ApiConfig&) { return std::string("game delay"); }},
        {"catalogue cannot be created",
         [](ApiConfig& c, const fs::path& root) {
             // The data directory is a file: no folder and no catalogue can be made in it.
             write_bytes(root / "plain-file", "x");
             c.data_dir = root / "plain-file";
         },
         [](const ApiConfig& c) { return fetch::Catalogue::open(c.data_dir / "catalogue.sqlite3").error().chain(); }},
        {"catalogue cannot be listed", [](ApiConfig& c, const fs::path&) { write_unlistable_catalogue(c.data_dir); },
         [](const ApiConfig& c) { return chain_of_listing(c.data_dir); }},
        {"rules directory missing", [](ApiConfig& c, const fs::path& root) { c.rules_dir = root / "no-rules"; },
         [](const ApiConfig& c) {
             // The start puts the directory in front of the loader's own chain, so the same prefix
             // is built here from the changed config.
             return "loading the rules from " + c.rules_dir.string() + ": " +
                    boat::load_rules(c.rules_dir, std::nullopt).error().chain();
         }},
        {"game rules override names no file", [](ApiConfig& c, const fs::path&) { c.game_rules = "vr-v9"; },
         [](const ApiConfig& c) {
             // The directory is good in this case, and the error comes from the override alone.
             return "loading the rules from " + c.rules_dir.string() + ": " +
                    boat::load_rules(c.rules_dir, "vr-v9").error().chain();
         }},
        {"land of another resolution missing", [](ApiConfig& c, const fs::path&) { c.land = "c"; },
         [](const ApiConfig& c) {
             // The value c is taken as a resolution and becomes land/land-c.bin in the data
             // directory. A value ending in .bin is read as a path, as the next two cases show.
             return land::LandIndex::read((c.data_dir / "land" / "land-c.bin").string()).error().chain();
         }},
        {"land file that is no index",
         [](ApiConfig& c, const fs::path& root) {
             write_bytes(root / "bad.bin", "not a land index");
             c.land = (root / "bad.bin").string();
         },
         [](const ApiConfig& c) { return land::LandIndex::read(c.land).error().chain(); }},
        {"land \".bin\" is a path named .bin", [](ApiConfig& c, const fs::path&) { c.land = ".bin"; },
         [](const ApiConfig&) { return land::LandIndex::read(".bin").error().chain(); }},
        {"lead list that does not read", [](ApiConfig& c, const fs::path&) { c.gfs_leads = "0-x"; },
         [](const ApiConfig&) { return fetch::parse_leads("0-x").error().chain(); }},
        {"unknown model with fetching off",
         [](ApiConfig& c, const fs::path&) {
             // A known model in front does not save the list, and turning fetching off does not
             // skip the check.
             c.models = {"gfs", "xyz"};
         },
         [](const ApiConfig&) { return std::string("unknown model xyz"); }},
        {"unknown model named with blanks, as configured",
         [](ApiConfig& c, const fs::path&) {
             // The name is reported untrimmed, which is why the expected text has two blanks
             // before nam and one after it.
             c.fetch = true;
             c.models = {" nam "};
         },
         [](const ApiConfig&) { return std::string("unknown model  nam "); }},
        {"mirror that is neither a GFS mirror nor an address, fetching off",
         [](ApiConfig& c, const fs::path&) {
             // The first mirror is accepted, so the error has to be the one parse_mirror gives for
             // the second.
             c.gfs_mirrors = {"aws", "nowhere"};
         },
         [](const ApiConfig&) { return fetch::parse_mirror("nowhere", fetch::gfs_model()).error().chain(); }},
        {"every not a duration, fetching on",
         [](ApiConfig& c, const fs::path&) {
             // The pace is read only when fetching is on, so this case has to turn it on to reach
             // the error.
             c.fetch = true;
             c.every = "often";
         },
         [](const ApiConfig&) { return chain_of_duration("often"); }},
        {"publishing pace not a duration, fetching on",
         [](ApiConfig& c, const fs::path&) {
             c.fetch = true;
             c.gfs_every_publishing = "5x";
         },
         [](const ApiConfig&) { return chain_of_duration("5x"); }},
    };
    for (const FailureCase& k : cases) {
        SCOPED_TRACE(k.name);
        // A folder and a config for each case: the changes leave files behind, such as a catalogue
        // that cannot be listed, which would spoil the cases after it.
        TempDir dir;
        ApiConfig config = base_config(dir.path());
        k.change(config, dir.path());
        auto built = build_state(config);
        // There is no error to read from a start that succeeds, so the first such case ends the
        // test and the remaining ones do not run.
        ASSERT_FALSE(built.has_value());
        // The whole chain is compared, so an added or lost prefix fails as much as a different
        // cause.
        EXPECT_EQ(built.error().chain(), k.expected(config));
    }
}

// The first failing step decides: a bad delay is reported before a bad lead list or model.
TEST(BuildStateFailures, TheFirstStepThatFailsIsReported) {
    TempDir dir;
    ApiConfig config = base_config(dir.path());
    config.game_delay = "x";
    config.gfs_leads = "bad";
    config.models = {"xyz"};
    auto built = build_state(config);
    ASSERT_FALSE(built.has_value());
    // The delay's error has to stand alone; a start that collected its errors or read the leads
    // first would give another text.
    EXPECT_EQ(built.error().chain(), chain_of_duration("x"));
}

// With fetching off the pace texts are not read at all.
TEST(BuildStateFailures, PacesAreNotReadWithFetchingOff) {
    TempDir dir;
    ApiConfig config = base_config(dir.path());
    // The table above shows both texts being refused with fetching on; here the start has to
    // succeed in spite of them.
    config.every = "often";
    config.gfs_every_publishing = "5x";
    auto built = build_state(config);
    ASSERT_TRUE(built.has_value()) << built.error().chain();
    // No fetch loop is made in this state, so nothing is left that would need the two paces.
    EXPECT_FALSE(built->fetch_loop.has_value());
}

}  // namespace
}  // namespace mrv::api::test
