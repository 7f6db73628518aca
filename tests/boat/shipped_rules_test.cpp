// The rules directory that ships with the program: it loads, and holds what it says it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_reader.hpp"
#include "base/text_file.hpp"
#include "boat/rules.hpp"

namespace mrv::boat {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// MRV_SOURCE_DIR has to arrive from the build as a string literal. The tests read the rules in the
// source tree directly, so an edit there is seen on the next run.
const fs::path kRules = fs::path(MRV_SOURCE_DIR) / "rules";

// Expected values for one boat. The floats are compared with EXPECT_EQ, so a number here needs the
// same decimal value as the rules file, not a rounded one.
struct Shipped {
    const char* id;
    const char* name;
    // Not unique and not always the same as the name: "Ultim (Solo)" and "Ultim BP XI" share the
    // class "Ultim", while "Ultim (Crew)" has its own.
    const char* class_name;
    const char* hull;
    std::uint32_t polar_id;
    const char* captured;
    // Checked twice, against the stated maximum and against the highest speed found in the tables,
    // so both have to change together.
    float max_speed;
    std::size_t twa_points;
    std::size_t tws_points;
    // Seconds shared by the tack and the gybe, in both the standard and the pro variant.
    float tack_low, tack_high;
    // The low end is checked on the standard sail change and the high end on the pro one.
    float sail_low, sail_high;
};

// In the index's order.
const std::vector<Shipped> kShipped = {
    {"caravelle", "Caravelle", "Caravelle", "mono", 13, "2024-07-02", 7.78f, 16, 13, 600, 900, 900, 1200},
    {"class40", "Class 40", "Class 40", "mono", 3, "2024-07-02", 18.59f, 31, 16, 180, 300, 240, 360},
    {"cruiser_racer", "Cruiser Racer", "Cruiser Racer", "mono", 20, "2024-07-02", 10.68f, 19, 14, 120, 180, 300, 480},
    {"figaro3", "Figaro 3", "Figaro 3", "mono", 2, "2024-07-02", 16.33f, 19, 11, 120, 240, 180, 300},
    {"imoca", "IMOCA 60", "IMOCA 60", "mono", 4, "2026-04-29", 27.01f, 24, 26, 300, 660, 420, 600},
    {"mini650", "Mini 6.50", "Mini 6.50", "mono", 5, "2024-07-02", 13.54f, 26, 16, 120, 180, 180, 420},
    {"mod70", "Mod70", "Mod70", "multi", 19, "2024-07-02", 32.72f, 18, 13, 180, 300, 300, 360},
    {"ocean_fifty", "Ocean Fifty", "Ocean Fifty", "multi", 11, "2024-07-02", 28.6f, 30, 21, 240, 360, 300, 420},
    {"offshore_racer", "Offshore Racer", "Offshore Racer", "mono", 18, "2026-01-09", 16.78f, 22, 16, 120, 180, 180,
     300},
    {"olympus", "Olympus (Happy)", "Olympus", "multi", 10, "2024-07-02", 12.88f, 31, 15, 180, 240, 240, 420},
    {"super_maxi_100", "Super Maxi 100", "Super Maxi 100", "mono", 14, "2024-07-02", 24.96f, 20, 14, 240, 360, 420,
     600},
    {"tara", "Tara", "Tara", "mono", 16, "2024-07-02", 12, 25, 13, 300, 660, 480, 840},
    {"ultim_crew", "Ultim (Crew)", "Ultim crew", "multi", 9, "2024-01-30", 41, 30, 21, 360, 480, 300, 600},
    {"ultim_solo", "Ultim (Solo)", "Ultim", "multi", 6, "2024-07-02", 37.27f, 30, 21, 480, 660, 900, 1020},
    {"ultim_bp_xi", "Ultim BP XI", "Ultim", "multi", 21, "2024-07-02", 43.6f, 29, 18, 180, 300, 300, 480},
    {"volvo65", "Volvo 65", "Volvo 65", "mono", 7, "2024-07-02", 25.56f, 47, 32, 180, 300, 240, 360},
};

// Uses EXPECT because gtest's fatal assertions need a function that returns void. On failure the
// path is reported and a null document goes back to the caller.
ordered_json document(const fs::path& path) {
    auto text = read_text_file(path);
    EXPECT_TRUE(text.has_value()) << path;
    auto doc = json::parse_json(text.value_or(""));
    EXPECT_TRUE(doc.has_value()) << path;
    return doc.value_or(ordered_json());
}

// The result is in file order because ordered_json keeps insertion order. Plain nlohmann::json
// sorts its keys, which would make the order checks below meaningless.
std::vector<std::string> keys(const ordered_json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
}

// With no game rules named, the load is expected to settle on vr-v2. The stamina source checked at
// the end of the loop depends on that choice.
TEST(ShippedRules, LoadsEveryBoatAsTheIndexListsIt) {
    const auto rules = load_rules(kRules, std::nullopt);
    ASSERT_TRUE(rules.has_value()) << rules.error().chain();
    EXPECT_EQ(rules->game_rules_file, "game/vr-v2.json");
    // Fatal, because the loop indexes boats[i] by the position in kShipped and a shorter index
    // would be read past its end.
    ASSERT_EQ(rules->index.boats.size(), kShipped.size());
    ASSERT_EQ(rules->boats.size(), kShipped.size());
    for (std::size_t i = 0; i < kShipped.size(); ++i) {
        const Shipped& s = kShipped[i];
        const BoatEntry& e = rules->index.boats[i];
        EXPECT_EQ(e.id, s.id);
        EXPECT_EQ(e.name, s.name) << s.id;
        EXPECT_EQ(e.class_name, s.class_name) << s.id;
        EXPECT_EQ(e.hull, s.hull) << s.id;
        EXPECT_EQ(e.polar_id, s.polar_id) << s.id;
        EXPECT_EQ(e.captured, s.captured) << s.id;
        EXPECT_EQ(e.format, "current") << s.id;
        EXPECT_EQ(e.status, "current") << s.id;
        // The path follows from the id: "caravelle" must point to "boats/caravelle.json".
        EXPECT_EQ(e.file, std::string("boats/") + s.id + ".json");
        // Tests presence, not value, so an override of 0 would fail too. With neither an override
        // nor a weight set, the coefficient has to come from a later source, which is why
        // "polarId" is expected below.
        EXPECT_FALSE(e.stamina_coefficient || e.weight || e.note) << s.id;

        const BoatPtr boat = boat_by_id(*rules, s.id);
        ASSERT_NE(boat, nullptr) << s.id;
        EXPECT_FALSE(boat->legacy) << s.id;
        // The maximum is optional, so this also fails for a boat that has none.
        EXPECT_EQ(boat->max_speed, s.max_speed) << s.id;
        // The top speed over the tables is the boat's maximum speed.
        EXPECT_EQ(boat->top_table_speed, s.max_speed) << s.id;
        EXPECT_EQ(boat->twa.size(), s.twa_points) << s.id;
        EXPECT_EQ(boat->tws.size(), s.tws_points) << s.id;
        // The last grid lines match the end of the precomputed speed tables, 180 degrees and 70
        // kt, so these boats have polar data up to the edge.
        EXPECT_EQ(boat->twa.back(), 180) << s.id;
        EXPECT_EQ(boat->tws.back(), 70) << s.id;
        for (const ManeuverRule* m : {&boat->tack, &boat->gybe}) {
            EXPECT_EQ(m->standard->low_seconds, s.tack_low) << s.id;
            EXPECT_EQ(m->standard->high_seconds, s.tack_high) << s.id;
            EXPECT_EQ(m->pro->low_seconds, s.tack_low) << s.id;
            EXPECT_EQ(m->pro->high_seconds, s.tack_high) << s.id;
        }
        EXPECT_EQ(boat->sail_change.standard->low_seconds, s.sail_low) << s.id;
        EXPECT_EQ(boat->sail_change.pro->high_seconds, s.sail_high) << s.id;
        EXPECT_EQ(boat->sail_change.standard->speed, 0.5f) << s.id;
        EXPECT_EQ(boat->sail_change.pro->speed, 0.7f) << s.id;
        // Converted to std::string because comparing two const char* would compare addresses. The
        // IMOCA is the one exception: a gain of 1.084 over 70 to 140 degrees, against 1.04 over 80
        // to 160 for the others.
        const bool imoca = std::string(s.id) == "imoca";
        EXPECT_EQ(boat->foil_gain, imoca ? 1.084f : 1.04f) << s.id;
        EXPECT_EQ(boat->foil_twa.first, imoca ? 70 : 80) << s.id;
        EXPECT_EQ(boat->foil_twa.second, imoca ? 140 : 160) << s.id;
        EXPECT_EQ(boat->stamina_source, "polarId") << s.id;
    }
}

// Names vr-v1 explicitly, where the coefficient is looked up by class instead of polar id. Adding
// a boat whose class is not in that table means adding its id to the list below.
TEST(ShippedRules, UnderVrV1TheClassesWithoutACoefficientAreAssumed) {
    const auto rules = load_rules(kRules, "vr-v1");
    ASSERT_TRUE(rules.has_value()) << rules.error().chain();
    for (const Shipped& s : kShipped) {
        const std::string id = s.id;
        const bool unknown =
            id == "cruiser_racer" || id == "mod70" || id == "olympus" || id == "tara" || id == "volvo65";
        const BoatPtr boat = boat_by_id(*rules, id);
        EXPECT_EQ(boat->stamina_source, unknown ? "assumed" : "class") << id;
        if (unknown) {
            // The shipped vr-v1 falls back to 1. The small rules text used by the stamina tests
            // falls back to 1.1, so the two numbers should not be aligned.
            EXPECT_EQ(boat->stamina_coefficient, 1) << id;
        }
    }
}

// Negative speeds are real data for a few sails, so the loader must let them through. The test
// walks the seven sail tables of each boat cell by cell.
TEST(ShippedRules, TablesStartAtRestAndOnlyTheStatedSailsGoBackwards) {
    const auto rules = load_rules(kRules, std::nullopt);
    ASSERT_TRUE(rules.has_value()) << rules.error().chain();
    // A pair here permits negative cells but does not require them. A listed sail that lost its
    // negative values would pass unless it held the overall lowest one.
    const std::vector<std::pair<std::string, Sail>> backwards = {{"volvo65", Sail::Spi},
                                                                 {"volvo65", Sail::Code0},
                                                                 {"figaro3", Sail::Spi},
                                                                 {"mini650", Sail::Spi},
                                                                 {"olympus", Sail::Spi}};
    // Starts at 0, so it moves only when a negative cell turns up.
    float lowest = 0;
    for (const Shipped& s : kShipped) {
        const Boat& boat = *boat_by_id(*rules, s.id);
        for (std::uint8_t id = 1; id <= 7; ++id) {
            const Sail sail = static_cast<Sail>(id);
            const bool may = std::ranges::find(backwards, std::pair{std::string(s.id), sail}) != backwards.end();
            for (std::size_t r = 0; r < boat.twa.size(); ++r) {
                for (std::size_t c = 0; c < boat.tws.size(); ++c) {
                    const float v = boat.table_cell(sail, r, c);
                    // The first row and first column must be 0 for the listed sails as well.
                    // Interpolation towards calm or head to wind therefore runs down to rest.
                    if (r == 0 || c == 0) {
                        EXPECT_EQ(v, 0) << s.id << " " << int(id) << " " << r << " " << c;
                    }
                    if (!may) {
                        EXPECT_GE(v, 0) << s.id << " " << int(id) << " " << r << " " << c;
                    }
                    lowest = std::min(lowest, v);
                }
            }
        }
    }
    // The lowest speed over the whole set, compared exactly. Clamping negatives to 0 while loading
    // would leave 0 here and fail.
    EXPECT_EQ(lowest, -0.38f);
}

TEST(ShippedRules, FilesKeepTheirKeysInTheStatedOrder) {
    const ordered_json index = document(kRules / "boats.json");
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(keys(index), (std::vector<std::string>{"version", "description", "gameRules", "boats"}));
    for (const ordered_json& entry : index["boats"]) {
        // The list is exact: an entry with an additional key, or without staminaCoefficient,
        // fails. That key is present in each entry although it loads as unset.
        EXPECT_EQ(keys(entry), (std::vector<std::string>{"id", "name", "class", "hull", "polarId", "format", "status",
                                                         "staminaCoefficient", "captured", "file"}));
    }
    for (const Shipped& s : kShipped) {
        const ordered_json polar = document(kRules / "boats" / (std::string(s.id) + ".json"));
        EXPECT_EQ(keys(polar),
                  (std::vector<std::string>{"format", "polarId", "updated", "speedRatio", "iceSpeedRatio", "maxSpeed",
                                            "autosail", "foils", "hullPolish", "penalties", "twa", "tws", "sails"}))
            << s.id;
        // The same order as the sail ids 1 to 7: code0 is fifth and heavyGnk sixth, as in the
        // speed model's tests.
        EXPECT_EQ(keys(polar["sails"]),
                  (std::vector<std::string>{"jib", "spi", "staysail", "lightJib", "code0", "heavyGnk", "lightGnk"}))
            << s.id;
        EXPECT_EQ(polar["updated"], s.captured) << s.id;
        // JSON numbers are held as double, so the literals here have no f suffix; 0.3f would not
        // compare equal.
        EXPECT_EQ(polar["iceSpeedRatio"], 0.3) << s.id;
        EXPECT_EQ(polar["hullPolish"]["gain"], 1.003) << s.id;
        // An ordered_json object compares as a sequence of pairs, so swapping the two keys fails
        // just like a changed number.
        EXPECT_EQ(polar["autosail"], (ordered_json{{"changeAbove", 1.014}, {"badAbove", 1.02}})) << s.id;
        const ordered_json& tack = polar["penalties"]["tack"];
        EXPECT_EQ(tack["flat"], json::parse_json(R"({"standard": {"seconds": 300.0, "speed": 0.5},
                                                    "pro": {"seconds": 75.0, "speed": 0.5}})")
                                    .value())
            << s.id;
        EXPECT_EQ(polar["penalties"]["windRange"], (ordered_json::array({10.0, 30.0}))) << s.id;
    }
}

// Five fixed files and one for each of the 16 boats make 21. A stray file, such as an editor's
// backup, fails the test as surely as a missing one.
TEST(ShippedRules, TheTreeHoldsItsTwentyOneFiles) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(kRules)) {
        // generic_string gives forward slashes on every platform, to match the names written
        // below.
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), kRules).generic_string());
    }
    // Directory iteration has no defined order, and kShipped is not alphabetical (ultim_solo comes
    // before ultim_bp_xi), so both lists are sorted before they are compared.
    std::ranges::sort(files);
    std::vector<std::string> expected = {"README.md", "boats.json", "game/vr-v1.json", "game/vr-v2.json",
                                         "land/closures.json"};
    for (const Shipped& s : kShipped) expected.push_back(std::string("boats/") + s.id + ".json");
    std::ranges::sort(expected);
    EXPECT_EQ(files, expected);
    const ordered_json closures = document(kRules / "land" / "closures.json");
    EXPECT_EQ(keys(closures), (std::vector<std::string>{"description", "closures"}));
    // Fatal, since the lines below read entries 0 and 1.
    ASSERT_EQ(closures["closures"].size(), 2u);
    EXPECT_EQ(closures["closures"][0]["name"], "Suez Canal");
    // Arrays compare in order, so swapping the two coordinates would fail.
    EXPECT_EQ(closures["closures"][1]["polygon"][0], (ordered_json::array({-79.70, 9.03})));
}

}  // namespace
}  // namespace mrv::boat
