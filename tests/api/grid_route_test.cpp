// GET /api/grid as the program serves it: the fixture's GFS cycles (a uniform west wind of
// 15 kt, 1013.25 hPa, 1° global grid, clouds at leads 0 and 3, rain, temperature and snow at
// 0, 3 and 6), a state built at 2026-09-10 13:00 UTC, its router on loopback.
#include <spng.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/served_router.hpp"
#include "api_times.hpp"
#include "support/http_client.hpp"

namespace mrv::api::test {
namespace {

using namespace std::chrono;
using test_support::Answer;
using test_support::get;
using PlainJson = nlohmann::json;

// Serves the fixture's state over loopback and gives the tests two ways into it: the start number
// that opens each tag, and a change to the runs while the server is up. Most tests share one
// instance through grid_served(); the test that grows a run makes its own, so the others keep
// seeing the fixture's runs.
class GridServed : public ServedRouter {
public:
    GridServed() : ServedRouter(kNow) {}
    // The tags begin with this number, so the expected ones are built from it and not from a fixed
    // text.
    std::int64_t start() const { return state()->start; }

    // The newest GFS run gains one lead after its last, a copy of it, as when the fetch loop loads
    // the next lead of a cycle; gives the last lead before and after.
    std::pair<std::uint32_t, std::uint32_t> grow_newest_run() {
        // Held until the function returns: requests are answered on other threads, and the runs
        // must not change under a reader.
        const auto held = state()->feed.runs_lock.write();
        // A full copy of the run at the back of the list, the newest. The changes go to the copy,
        // and the held run is replaced only once the copy is complete.
        wind::Run grown = *state()->feed.runs.runs().back();
        const std::uint32_t last = grown.leads.back();
        // Taken before the new lead is added, so it is the index of the last lead that has values;
        // after push_back the same expression would point one past them.
        const std::size_t at = grown.leads.size() - 1;
        grown.leads.push_back(last + 3);
        // Copies the values of one lead, per_lead() of them, into a block of one lead and joins it
        // to the end. The block owns its values, so `from` is no longer needed when `values` is
        // assigned.
        const auto repeat_last = [&](wind::LeadValues& values) {
            const std::int16_t* from = values.lead(at);
            values = wind::LeadValues::joined(
                values, wind::LeadValues(std::vector<std::int16_t>(from, from + values.per_lead()), 1));
        };
        repeat_last(grown.u);
        repeat_last(grown.v);
        // Pressure and scales may be absent. Where present they must grow with the leads, one
        // entry each, or the last lead would have no pressure or no scale to read its numbers
        // with.
        if (grown.msl) repeat_last(*grown.msl);
        if (grown.scales) grown.scales->push_back(grown.scales->back());
        // The grown run has the model and cycle of the one it was copied from, and the server is
        // expected to answer from it afterwards. It is moved from here, so the result uses `last`,
        // kept earlier.
        state()->feed.runs.insert(std::move(grown));
        return {last, last + 3};
    }
};

// Each server lives until the process ends (blocking-pool threads may still hold a request).
GridServed& grid_served() {
    // Built at the first call and shared by every test that asks through grid(), in whatever order
    // they run. Such tests may only read.
    static GridServed s;
    return s;
}

// The query goes into the address as it stands, so a caller writes special characters already
// escaped, as in var=%01. An empty query still leaves the question mark.
Answer grid(std::string query, std::vector<std::string> headers = {}) {
    return get(grid_served().port(), "/api/grid?" + query, std::move(headers));
}

// Parses without throwing: a body that is not JSON becomes a discarded value, which is no object,
// and comes back whole in parentheses. A failed comparison then shows what the server really sent.
std::string error_of(const Answer& a) {
    const PlainJson body = PlainJson::parse(a.body, nullptr, false);
    return body.is_object() && body.contains("error") ? body["error"].get<std::string>() : "(" + a.body + ")";
}

TEST(GridRoute, Refusals) {
    struct Case {
        std::string query;
        long status;
        std::string error;  // the JSON error, or its beginning when it ends with "..."
    };
    // A box is north,west,south,east, so 10,0,20,5 has its south edge at 20, above its north at
    // 10. What is malformed or contradictory gets 400; a well-formed question for a lead or layer
    // the run does not hold gets 404. Names of layers and formats are matched with their case.
    const std::vector<Case> cases{
        {"lead=0&bbox=10,0,20,5", 400, "bbox south 20 is above north 10"},
        {"lead=0&bbox=1,2,3", 400, "bbox must be north,west,south,east"},
        {"lead=0&bbox=1,x,3,4", 400, "bad bbox number \"x\": invalid float literal"},
        {"lead=0&bbox=1,,3,4", 400, "bad bbox number \"\": cannot parse float from empty string"},
        {"lead=0&bbox=nan,0,0,0", 400, "bbox values must be finite"},
        {"lead=0&bbox=95,0,91,5", 400, "bbox 95..91 is outside the grid 90..-90"},
        {"lead=7", 404, "lead 7 h is not in the run (leads [0, 3, 6, ..."},
        {"lead=0&var=Wind", 400, "unknown var \"Wind\" (wind, msl, clouds, rain, temp, snow, pressure, wind-diff)"},
        {"lead=0&format=PNG", 400, "unknown format \"PNG\" (json, f32, i16, png)"},
        {"lead=0&var=wind-diff", 400, "var=wind-diff needs cmp, the model compared with"},
        {"lead=0&blend_lead=0", 400,
         "blend_cycle, blend_lead and blend_share go together, with var=wind, the share from 0 to 1"},
        {"lead=0&blend_cycle=2026091000&blend_lead=0&blend_share=1.5", 400,
         "blend_cycle, blend_lead and blend_share go together, with var=wind, the share from 0 to 1"},
        {"lead=0&var=rain&blend_cycle=2026091000&blend_lead=0&blend_share=0.5", 400,
         "blend_cycle, blend_lead and blend_share go together, with var=wind, the share from 0 to 1"},
        {"lead=0&blend_cycle=2026091000&blend_lead=7&blend_share=0.5", 404, "lead 7 h is not in the run of 2026091000"},
        {"lead=0&var=%01", 400, "bad characters in the parameters"},
        {"lead=6&var=clouds", 404, "no clouds for lead 6 h of this run"},
        {"lead=6&var=clouds", 404, "no clouds for lead 6 h of this run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Answer a = grid(c.query);
        EXPECT_EQ(a.status, c.status);
        const std::string error = error_of(a);
        // Only the part before the dots is compared: for lead 7 the list of leads may go on in any
        // way after "[0, 3, 6, ". An answer shorter than that part fails the comparison, since
        // substr stops at its end.
        if (c.error.ends_with("...")) {
            EXPECT_EQ(error.substr(0, c.error.size() - 3), c.error.substr(0, c.error.size() - 3));
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
    // A negative lead, no lead and a lead given twice are refused before the route's own checks,
    // so the body is not the JSON object that error_of reads.
    for (const std::string query : {"lead=-3", "", "lead=0&lead=3"}) {
        SCOPED_TRACE(query);
        const Answer a = grid(query);
        EXPECT_EQ(a.status, 400);
        EXPECT_FALSE(PlainJson::accept(a.body));  // the reader's plain text
    }
}

TEST(GridRoute, BinaryWindowAndItsHeader) {
    const Answer a = grid("lead=0&bbox=60,-20,40,10&format=i16");
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.header("content-type"), "application/octet-stream");
    // The grid's description comes twice, in this response header and at the front of the body;
    // both are compared below.
    const std::string text = a.header("x-mrv-grid").value_or("");
    const PlainJson h = PlainJson::parse(text);
    // Both edges of the box count: on a 1° grid, -20 to 10 is 31 columns and 60 to 40 is 21 rows.
    EXPECT_EQ(h["nx"], 31);
    EXPECT_EQ(h["ny"], 21);
    EXPECT_EQ(h["la1"], 60.0);
    EXPECT_EQ(h["la2"], 40.0);
    EXPECT_EQ(h["lo1"], -20.0);
    EXPECT_EQ(h["lo2"], 10.0);
    EXPECT_EQ(h["scale"], 0.01);
    EXPECT_EQ(h["offset"], 0.0);
    EXPECT_EQ(h["variables"], PlainJson::array({"u", "v"}));
    EXPECT_EQ(h["units"], "m/s");
    ASSERT_GE(a.body.size(), 8u);
    EXPECT_EQ(a.body.substr(0, 4), "MRVG");
    // The body is four letters, a four-byte length, that many bytes of JSON, then the values. The
    // length is copied out with memcpy, since the bytes of a string need not be aligned for an
    // integer.
    std::uint32_t length = 0;
    std::memcpy(&length, a.body.data() + 4, 4);
    // With the eight bytes in front, a length divisible by four puts the first value at an offset
    // divisible by four.
    EXPECT_EQ(length % 4, 0u);
    // Two layers of 31 by 21 values at two bytes each: 2604 bytes after the JSON.
    EXPECT_EQ(a.body.size(), 8 + length + 2 * 31 * 21 * 2);
    // The JSON is filled up with spaces to reach its length; they are taken off before it is
    // compared with the response header, which has none.
    std::string stored = a.body.substr(8, length);
    while (!stored.empty() && stored.back() == ' ') stored.pop_back();
    EXPECT_EQ(stored, text);
    // u of 15 kt in hundredths of m/s.
    std::int16_t first = 0;
    std::memcpy(&first, a.body.data() + 8 + length, 2);
    // 15 × 0.514444 × 100 is 771.67, stored as 772; with the scale of 0.01 a reader gets 7.72 m/s.
    // A west wind blows eastward, so u is positive.
    EXPECT_EQ(first, std::lround(15 * 0.514444 * 100));
}

TEST(GridRoute, TagsAndNotModified) {
    const Answer a = grid("lead=0");
    ASSERT_EQ(a.status, 200);
    const std::string tag = a.header("etag").value_or("");
    // The query names only the lead, so the tag also shows the defaults: the newest GFS cycle,
    // wind, json, and "all" for no box. The pattern checks the form and the next line the exact
    // text.
    EXPECT_TRUE(std::regex_match(tag, std::regex("^\"[0-9]+-gfs-2026091006-0-wind-json-all\"$"))) << tag;
    EXPECT_EQ(tag, "\"" + std::to_string(grid_served().start()) + "-gfs-2026091006-0-wind-json-all\"");
    EXPECT_EQ(a.header("cache-control"), "no-cache");
    struct Case {
        std::string if_none_match;
        long status;
    };
    // A tag matches only in its strong form, letter for letter, anywhere in the list and with
    // blanks or tabs around it. The weak form and the star get the full answer.
    const std::vector<Case> cases{
        {tag, 304},         {"W/" + tag, 200}, {"\"other\", " + tag, 304}, {"\"other\",\t" + tag + " ", 304},
        {"\"other\"", 200}, {"*", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.if_none_match);
        const Answer b = grid("lead=0", {"If-None-Match: " + c.if_none_match});
        EXPECT_EQ(b.status, c.status);
        // A 304 carries the same tag and cache rule as the full answer, so a client can go on
        // using what it holds.
        EXPECT_EQ(b.header("etag"), tag);
        EXPECT_EQ(b.header("cache-control"), "no-cache");
        if (c.status == 304) {
            EXPECT_TRUE(b.body.empty());
        }
    }
    // The tag is tested before the layers: a matching tag of a refused var still gets 304.
    const Answer refused = grid("lead=0&var=Wind");
    EXPECT_EQ(refused.status, 400);
    // The tag holds the name as it was asked, capital letter included, although no such layer
    // exists.
    const std::string wind_tag = "\"" + std::to_string(grid_served().start()) + "-gfs-2026091006-0-Wind-json-all\"";
    EXPECT_EQ(grid("lead=0&var=Wind", {"If-None-Match: " + wind_tag}).status, 304);
    // A blend's part.
    const Answer blended = grid("lead=0&blend_cycle=2026091000&blend_lead=6&blend_share=0.5");
    // The cycle, lead and share of the blend are part of the tag. Without them a client holding
    // the plain wind would get 304 for the blended one.
    EXPECT_EQ(blended.header("etag"), "\"" + std::to_string(grid_served().start()) +
                                          "-gfs-2026091006-0-wind-json-all-blend-2026091000-6-0.5\"");
}

// A boxed grid's tag holds the box's commas: If-None-Match is split only at commas outside quoted
// tags, so a page that pans the map gets 304 for a box it already holds.
TEST(GridRoute, BoxedTagsMatch) {
    const std::string query = "lead=0&bbox=50,-40,40,-20";
    const Answer a = grid(query);
    ASSERT_EQ(a.status, 200) << a.body;
    const std::string tag = a.header("etag").value_or("");
    // The box stands where an answer without one has "all", so two boxes of the same layer never
    // share a tag.
    EXPECT_EQ(tag, "\"" + std::to_string(grid_served().start()) + "-gfs-2026091006-0-wind-json-50,-40,40,-20\"");
    const std::string other = "\"" + std::to_string(grid_served().start()) + "-gfs-2026091006-0-wind-json-10,0,5,5\"";
    struct Case {
        const char* name;
        std::string if_none_match;
        long status;
    };
    // The piece is the tag cut at its first comma, with an opening quote and no closing one: what
    // a plain split at commas would yield. It must not match.
    const std::vector<Case> cases{
        {"the boxed tag", tag, 304},
        {"two tags, the boxed one last", other + ", " + tag, 304},
        {"two tags, the boxed one first", tag + "," + other, 304},
        {"another boxed tag alone", other, 200},
        {"a piece of the boxed tag", tag.substr(0, tag.find(',')), 200},
        {"the weak boxed tag", "W/" + tag, 200},
        {"*", "*", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer b = grid(query, {"If-None-Match: " + c.if_none_match});
        EXPECT_EQ(b.status, c.status);
        EXPECT_EQ(b.header("etag"), tag);
        EXPECT_EQ(b.body.empty(), c.status == 304);
    }
    // Asked twice with its tag: 304 with no body each time.
    for (int i = 0; i < 2; ++i) {
        const Answer again = grid(query, {"If-None-Match: " + tag});
        EXPECT_EQ(again.status, 304);
        EXPECT_TRUE(again.body.empty());
    }
}

// The wind difference against a run that is still growing: an all-missing answer at first (the
// compared run does not reach back six hours), and once the compared run has another lead a
// client holding the first tag gets the new answer, not 304.
TEST(GridRoute, TheComparedRunGainingALeadChangesTheTag) {
    static GridServed own;  // this test grows a run: a server of its own
    // Lead 0 of the 00 UTC cycle is valid six hours before the newest run, of 06 UTC, begins.
    // There is nothing to compare with, yet the answer is 200 and has a tag.
    const std::string path = "/api/grid?cycle=2026091000&lead=0&var=wind-diff&cmp=gfs";
    const Answer first = get(own.port(), path);
    ASSERT_EQ(first.status, 200) << first.body;
    const std::string tag = first.header("etag").value_or("");
    // Shows that the tag matches while the run is unchanged, so the 200 further down can only come
    // from the new lead.
    EXPECT_EQ(get(own.port(), path, {"If-None-Match: " + tag}).status, 304);

    const auto [last, next] = own.grow_newest_run();
    // The tag of a difference ends with the compared model, its cycle and its last lead. Only that
    // lead moves when the run grows, by 3 hours here, and it is what makes the old tag stale.
    const std::string stem =
        "\"" + std::to_string(own.start()) + "-gfs-2026091000-0-wind-diff-json-all-gfs-2026091006-";
    EXPECT_EQ(tag, stem + std::to_string(last) + "\"");
    const Answer again = get(own.port(), path, {"If-None-Match: " + tag});
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.header("etag"), stem + std::to_string(next) + "\"");
    EXPECT_FALSE(again.body.empty());
    EXPECT_EQ(get(own.port(), path, {"If-None-Match: " + again.header("etag").value_or("")}).status, 304);
}

TEST(GridRoute, Values) {
    const Answer msl16 = grid("lead=0&var=msl&format=i16");
    ASSERT_EQ(msl16.status, 200);
    std::uint32_t length = 0;
    std::memcpy(&length, msl16.body.data() + 4, 4);
    // Without a box the whole globe comes: 360 columns by 181 rows, both poles included, at two
    // bytes for the one layer.
    ASSERT_EQ(msl16.body.size(), 8 + length + 360 * 181 * 2);
    // Gathered into one flag, so that a wrong layer gives one failure and not one for each of
    // 65160 values.
    bool all = true;
    for (std::size_t at = 8 + length; at < msl16.body.size(); at += 2) {
        std::int16_t v = 0;
        std::memcpy(&v, msl16.body.data() + at, 2);
        // 1013.25 hPa is 101325 Pa, too large for 16 bits; what is stored is 100000 less. The JSON
        // below gives the full value.
        all = all && v == 1325;
    }
    EXPECT_TRUE(all);

    const PlainJson msl = PlainJson::parse(grid("lead=0&var=msl").body);
    EXPECT_EQ(msl["data"]["msl"][0], 101325.0);
    // From 170 eastward to -170 is 20°, so 21 columns. The longitudes in the header are not
    // unwrapped: lo1 above lo2 is how a reader knows that the box crosses the date line.
    const PlainJson across = PlainJson::parse(grid("lead=0&bbox=60,170,40,-170").body);
    EXPECT_GT(across["header"]["lo1"].get<double>(), across["header"]["lo2"].get<double>());
    EXPECT_EQ(across["header"]["nx"], 21);
    // Equal west and east edges give a single column, while -180 to 180 gives 360 and not 361,
    // since both edges are the same meridian.
    EXPECT_EQ(PlainJson::parse(grid("lead=0&bbox=90,0,-90,0").body)["header"]["nx"], 1);
    EXPECT_EQ(PlainJson::parse(grid("lead=0&bbox=90,-180,-90,180").body)["header"]["nx"], 360);

    const Answer temp = grid("lead=0&var=temp&format=json");
    ASSERT_EQ(temp.status, 200) << temp.body;
    // Searched in the text because the digits matter: the values are floats written with the
    // digits of a double, so neither this one nor the rain's 3.6000001430511475 is rounded.
    EXPECT_NE(temp.body.find("\"temp\":[26.850006103515625,"), std::string::npos);
    EXPECT_EQ(PlainJson::parse(temp.body)["header"]["units"], "\u00b0C");
    const Answer rain = grid("lead=0&var=rain");
    EXPECT_NE(rain.body.find("\"rain\":[3.6000001430511475,"), std::string::npos);
    EXPECT_EQ(PlainJson::parse(rain.body)["header"]["units"], "mm/h");
    const PlainJson clouds = PlainJson::parse(grid("lead=3&var=clouds").body);
    EXPECT_EQ(clouds["data"]["clouds"][0], 50.0);
    const PlainJson snow = PlainJson::parse(grid("lead=6&var=snow").body);
    EXPECT_EQ(snow["data"]["snow"][0], 0.0);
    EXPECT_EQ(snow["header"]["units"], "0-1");

    const PlainJson own = PlainJson::parse(grid("lead=0").body);
    // A share of 0 must leave the run's own values untouched. Only the data are compared, as the
    // headers may differ.
    const PlainJson none = PlainJson::parse(grid("lead=0&blend_cycle=2026091000&blend_lead=6&blend_share=0").body);
    EXPECT_EQ(own["data"], none["data"]);
}

TEST(GridRoute, CompressionOfJsonAndBinaryOnly) {
    struct Case {
        std::string query;
        std::optional<std::string> coding;
    };
    // No value means that the header must be absent: a PNG is compressed already, and a second
    // pass would cost time for little gain.
    const std::vector<Case> cases{
        {"lead=0&format=i16", "gzip"}, {"lead=0&format=f32", "gzip"}, {"lead=0", "gzip"}, {"lead=0&format=png", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Answer a = grid(c.query, {"Accept-Encoding: gzip"});
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.header("content-encoding"), c.coding);
    }
}

TEST(GridRoute, PngOfTheWind) {
    const Answer a = grid("lead=0&format=png&bbox=60,-20,40,10");
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.header("content-type"), "image/png");
    // An empty object stands in for a missing header, so the check below fails plainly instead of
    // the parser throwing.
    const PlainJson h = PlainJson::parse(a.header("x-mrv-grid").value_or("{}"));
    EXPECT_TRUE(h.contains("speedMin"));
    // Frees the decoder also when an ASSERT below leaves the test early.
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), &spng_ctx_free);
    ASSERT_EQ(spng_set_png_buffer(ctx.get(), a.body.data(), a.body.size()), 0);
    spng_ihdr ihdr{};
    ASSERT_EQ(spng_get_ihdr(ctx.get(), &ihdr), 0);
    EXPECT_EQ(ihdr.width, h["nx"].get<std::uint32_t>());
    EXPECT_EQ(ihdr.height, h["ny"].get<std::uint32_t>());
    EXPECT_EQ(ihdr.bit_depth, 8);
    EXPECT_EQ(ihdr.color_type, SPNG_COLOR_TYPE_TRUECOLOR);
    std::size_t size = 0;
    ASSERT_EQ(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &size), 0);
    std::vector<std::uint8_t> pixels(size);
    ASSERT_EQ(spng_decode_image(ctx.get(), pixels.data(), size, SPNG_FMT_RGB8, 0), 0);
    bool red_zero = true;
    // Three bytes a pixel, red first, so steps of three visit the red bytes only.
    for (std::size_t k = 0; k < size; k += 3) red_zero = red_zero && pixels[k] == 0;
    EXPECT_TRUE(red_zero);
}

}  // namespace
}  // namespace mrv::api::test
