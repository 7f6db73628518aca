// The three answer families through routes of each kind, on a real server: the page's bodies
// answer every refusal as the JSON 400 error, the extension's posts and the queries in plain text.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "http/api_error.hpp"
#include "http/request_reading.hpp"
#include "http/router.hpp"
#include "http/server.hpp"
#include "support/http_client.hpp"
#include "support/test_server.hpp"

namespace mrv::http {
namespace {

using test_support::Call;
using test_support::fetch;
using test_support::TestServer;

// extra takes any JSON value, which gives nested() a place to put its arrays without breaking the
// record's shape.
struct Body {
    double lat = 0;
    std::optional<nlohmann::ordered_json> extra;
};

// Built anew for each route, since the treatment of unknown keys is part of the record and the two
// body routes differ in it.
json::Record<Body> body_record(json::UnknownKeys unknown) {
    return json::Record<Body>("Body", unknown)
        .required("lat", &Body::lat, json::number())
        .optional("extra", &Body::extra, json::any_value());
}

struct StepQuery {
    double lat = 0;
    std::optional<std::uint32_t> step;
};

const json::Record<StepQuery>& query_record() {
    static const auto record = json::Record<StepQuery>("Query", json::UnknownKeys::ignore)
                                   .required("lat", &StepQuery::lat, json::number())
                                   .optional("step", &StepQuery::step, json::integer<std::uint32_t>());
    return record;
}

// The handler owns its record by capture, so the record lives as long as the handler does.
// body_or_answer() gives either the body read or the finished refusal for this family, and the
// handler sends an answer from whichever it got.
Handler body_route(json::UnknownKeys unknown, Family family) {
    return [record = body_record(unknown), family](Request request, Reply reply) {
        auto body = body_or_answer(request, record, family);
        // The return keeps the refusal from being followed by a second reply, and by a read of a
        // body that isn't there.
        if (!body) return reply(std::move(body.error()));
        reply(json_answer(nlohmann::ordered_json{{"lat", body->lat}}));
    };
}

// Works like body_route(), but captures only the family, because the table behind query_record()
// is static and outlives the handler.
Handler query_route(Family family) {
    return [family](Request request, Reply reply) {
        auto query = query_or_answer(request, query_record(), family);
        if (!query) return reply(std::move(query.error()));
        reply(json_answer(nlohmann::ordered_json{{"lat", query->lat}}));
    };
}

// Each kind of input gets one route per family, so a test can send the same input to both and
// compare. The page's body route also refuses unknown keys, where the extension's ignores them.
Router test_routes() {
    Router router;
    router.add(Method::post, "/api/route", body_route(json::UnknownKeys::refuse, Family::page));
    router.add(Method::post, "/api/game/boat", body_route(json::UnknownKeys::ignore, Family::plain_text));
    router.add(Method::get, "/api/wind", query_route(Family::plain_text));
    router.add(Method::get, "/api/boats/{id}/speed", query_route(Family::page));
    return router;
}

// Spaces after a JSON value are whitespace to the parser, so the body grows to an exact byte count
// and still reads as the same record. A size below the text's own length would cut the JSON.
std::string padded(std::string json, std::size_t size) {
    json.resize(size, ' ');
    return json;
}

// The enclosing object is the first level, so depth - 1 arrays go inside it: nested(3) gives
// `{"lat":1,"extra":[[]]}`, and nested(127) has 126 arrays. depth must be at least 1, since 0
// would turn into a huge unsigned length.
std::string nested(int depth) {
    return R"({"lat":1,"extra":)" + std::string(static_cast<std::size_t>(depth - 1), '[') +
           std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
}

constexpr std::string_view kJsonType = "Content-Type: application/json";
constexpr std::string_view kTextType = "Content-Type: text/plain";
constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

TEST(RequestReading, BodiesAnswerInTheirFamily) {
    struct Case {
        const char* name;
        std::string_view content_type;
        std::string body;
        long page_status;  // the page's answer is always the JSON error form, or the record
        long plain_status;
        const char* text_start;  // the refusal's text begins with this; empty when read
    };
    // The page answers each refusal here with 400, while plain text tells them apart: 400 for bad
    // syntax, 422 for the wrong shape, 415 for the content type, 413 for the size. The size and
    // nesting rows come in pairs, the last value accepted and the first refused.
    const Case cases[] = {
        {"a record", kJsonType, R"({"lat":46.5})", 200, 200, ""},
        {"not JSON", kJsonType, "hello", 400, 400, "Failed to parse the request body as JSON: expected value"},
        {"the wrong shape", kJsonType, "{}", 400, 422,
         "Failed to deserialize the JSON body into the target type: missing field `lat`"},
        {"a value of the wrong type", kJsonType, R"({"lat":"x"})", 400, 422,
         "Failed to deserialize the JSON body into the target type: lat: invalid type"},
        {"no JSON content type", kTextType, R"({"lat":46.5})", 400, 415,
         "Expected request with `Content-Type: application/json`"},
        {"a JSON content type with a charset", "Content-Type: application/json; charset=utf-8", R"({"lat":1})", 200,
         200, ""},
        {"a suffixed JSON content type", "Content-Type: application/vnd.mrv+json", R"({"lat":1})", 200, 200, ""},
        {"a second value after the first", kJsonType, R"({"lat":1} {"lat":2})", 400, 400,
         "Failed to parse the request body as JSON: trailing characters"},
        {"the largest body read", kJsonType, padded(R"({"lat":1})", kBodyLimit), 200, 200, ""},
        {"one byte more", kJsonType, padded(R"({"lat":1})", kBodyLimit + 1), 400, 413,
         "Failed to buffer the request body: length limit exceeded"},
        {"nesting of 127", kJsonType, nested(127), 200, 200, ""},
        {"nesting of 128", kJsonType, nested(128), 400, 400, "Failed to parse the request body as JSON: "},
    };
    TestServer server(test_routes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call call;
        call.method = "POST";
        call.path = "/api/route";
        call.headers = {std::string(c.content_type)};
        call.body = c.body;
        const auto page = fetch(server.port(), call);
        call.path = "/api/game/boat";
        const auto plain = fetch(server.port(), call);

        EXPECT_EQ(page.status, c.page_status);
        EXPECT_EQ(plain.status, c.plain_status);
        if (std::string_view(c.text_start).empty()) continue;
        EXPECT_EQ(page.header("Content-Type"), "application/json");
        // With exceptions off, a body that isn't JSON gives a discarded value, which is no object,
        // so the next line fails with the body shown instead of the parser throwing.
        const auto error = nlohmann::json::parse(page.body, nullptr, false);
        ASSERT_TRUE(error.is_object()) << page.body;
        EXPECT_EQ(error.size(), 1u);
        EXPECT_TRUE(error.value("error", "").starts_with(c.text_start)) << page.body;
        EXPECT_EQ(plain.header("Content-Type"), kPlainText);
        // text_start is only a prefix, so this comparison is what covers the rest of the text.
        EXPECT_EQ(plain.body, error.value("error", "")) << "both families tell the same text";
    }
}

// Unlike bodies, refused queries have the same status in both families, so one column is enough
// and only the form of the answer differs.
TEST(RequestReading, QueriesAnswerInTheirFamily) {
    struct Case {
        const char* name;
        const char* query;
        long status;
        const char* text;  // the whole refusal; empty when read
    };
    const Case cases[] = {
        {"a record, an unknown key skipped", "?lat=46.5&foo=bar", 200, ""},
        {"a repeated key", "?lat=1&lat=2", 400, "Failed to deserialize query string: duplicate field `lat`"},
        {"a missing key", "?step=3", 400, "Failed to deserialize query string: missing field `lat`"},
        {"a key in another case", "?Lat=1", 400, "Failed to deserialize query string: missing field `lat`"},
        {"not a number", "?lat=abc", 400, "Failed to deserialize query string: lat: invalid float literal"},
        {"an empty integer", "?lat=1&step=", 400,
         "Failed to deserialize query string: step: cannot parse integer from empty string"},
        {"no query at all", "", 400, "Failed to deserialize query string: missing field `lat`"},
    };
    TestServer server(test_routes());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plain = test_support::get(server.port(), std::string("/api/wind") + c.query);
        const auto page = test_support::get(server.port(), std::string("/api/boats/imoca/speed") + c.query);
        EXPECT_EQ(plain.status, c.status);
        EXPECT_EQ(page.status, c.status);
        if (std::string_view(c.text).empty()) continue;
        EXPECT_EQ(plain.body, c.text);
        EXPECT_EQ(plain.header("Content-Type"), kPlainText);
        // dump() without arguments writes compact JSON, so the page's body must match byte for
        // byte, with no other member or spacing.
        EXPECT_EQ(page.body, nlohmann::json({{"error", c.text}}).dump());
        EXPECT_EQ(page.header("Content-Type"), "application/json");
    }
}

}  // namespace
}  // namespace mrv::http
