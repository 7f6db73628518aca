// The one error form: {"error": message}, valid JSON whatever the message holds.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/weather/run_errors.hpp"
#include "http/api_error.hpp"

namespace mrv::api {
namespace {

// Bodies are compared byte for byte, so escaping and spacing count as well as meaning. The byte
// 0xFF can't occur in UTF-8; the answer holds U+FFFD in its place, which is the three bytes EF BF
// BD.
TEST(ApiError, AnswersInTheErrorForm) {
    struct Case {
        const char* name;
        http::ApiError error;
        const char* body;
    };
    const Case cases[] = {
        {"a plain message", http::bad_request("bad days 0: more than 0, at most 16"),
         R"({"error":"bad days 0: more than 0, at most 16"})"},
        {"a quote and a line break", http::not_found("no boat \"x\"\nhere"), R"({"error":"no boat \"x\"\nhere"})"},
        {"an empty message", http::unavailable(""), R"({"error":""})"},
        {"a byte that is not UTF-8", http::bad_request("bad \xff"), "{\"error\":\"bad \xEF\xBF\xBD\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const http::Response r = http::error_response(c.error);
        EXPECT_EQ(r.status, c.error.status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.headers.find("Content-Type"), "application/json");
        // The third argument turns exceptions off: text that is not JSON comes back as a discarded
        // value, so it fails the check below instead of throwing out of the loop.
        const auto parsed = nlohmann::json::parse(r.body, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded());
    }
}

TEST(ApiError, InternalErrorTellsTheWholeChain) {
    // Each context goes in front of what is already there, so the step added last opens the
    // message and the cause ends it.
    const Error error = Error("disk full").context("writing zones.json").context("reload task");
    const http::ApiError e = http::internal_error(error);
    EXPECT_EQ(e.status, 500);
    EXPECT_EQ(e.message, "reload task: writing zones.json: disk full");
    EXPECT_EQ(http::error_response(e).body, R"({"error":"reload task: writing zones.json: disk full"})");
    const http::ApiResult<int> failed = http::internal_failure(error);
    EXPECT_EQ(failed.error().message, e.message);
}

TEST(ApiError, RunErrorsPassAValueThrough) {
    using namespace std::chrono;
    // The instant is 18 hours past midnight UTC, which the refusal below writes as T18Z. When a
    // value is there, it comes back unchanged.
    const Instant cycle = sys_days(year(2026) / 9 / 10) + hours(18);
    EXPECT_EQ(cycle_not_loaded(std::optional<int>(7), cycle).value(), 7);
    const auto missing = cycle_not_loaded(std::optional<int>(), cycle);
    EXPECT_EQ(missing.error().status, 404);
    EXPECT_EQ(missing.error().message, "cycle 2026-09-10T18Z is not loaded");

    EXPECT_EQ(no_run_loaded(std::optional<int>(3)).value(), 3);
    EXPECT_EQ(no_run_loaded(std::optional<int>()).error().status, 503);
    EXPECT_EQ(no_run_loaded(std::optional<int>()).error().message, "no run is loaded");

    const auto sample_error = wind::SampleError::bad_latitude(91);
    // The expected text is taken from the sample error itself, so this pins that the message is
    // passed on unaltered under status 400, not how it is worded.
    const auto refused = bad_sample(std::expected<double, wind::SampleError>(std::unexpected(sample_error)));
    EXPECT_EQ(refused.error().status, 400);
    EXPECT_EQ(refused.error().message, sample_error.message());
    EXPECT_EQ(bad_sample(std::expected<double, wind::SampleError>(2.5)).value(), 2.5);
}

}  // namespace
}  // namespace mrv::api
