/*
 * Turns the optional texts and numbers of a request into typed values, each reader returning its
 * default for an absent value and a bad-request error for one it refuses. The readers keep no
 * state, and the current instant is passed in, so one request can read all its times against the
 * same `now`.
 */
#include "api/request_params.hpp"

#include <fmt/format.h>

#include "base/text_forms.hpp"
#include "base/unicode_trim.hpp"
#include "fetch/cycle.hpp"

namespace mrv::api {
namespace {

std::string model_ids() {
    std::string ids;
    for (const fetch::Model& m : fetch::models()) {
        if (!ids.empty()) ids += ", ";
        ids += m.id;
    }
    return ids;
}

}  // namespace

http::ApiResult<const fetch::Model*> model_param(std::optional<std::string_view> text) {
    if (!text) return &fetch::gfs_model();
    // Trimmed before the empty test, so that a blank text also means GFS.
    const std::string_view trimmed = trim_unicode(*text);
    if (trimmed.empty()) return &fetch::gfs_model();
    if (const fetch::Model* m = fetch::model_by_id(trimmed)) return m;
    return std::unexpected(
        http::bad_request(fmt::format("unknown model {} ({})", quoted_literal(trimmed), model_ids())));
}

http::ApiResult<Instant> parse_time_param(std::optional<std::string_view> text, Instant now) {
    if (!text || text->empty() || *text == "now") return now;
    if (auto t = parse_rfc3339(*text)) return *t;
    // Tried only after RFC 3339 has failed; a text that neither reader takes is refused.
    if (auto c = fetch::parse_cycle(*text)) return Instant(*c);
    return std::unexpected(
        http::bad_request(fmt::format("bad time {}: use RFC 3339 like 2026-09-10T18:30:00Z", quoted_literal(*text))));
}

http::ApiResult<std::vector<Instant>> parse_point_times(std::span<const std::string> texts, Instant now) {
    std::vector<Instant> out;
    out.reserve(texts.size());
    // An empty text in the list still means `now`. The index in the message counts from zero: a
    // bad third text is reported as "point 2".
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto t = parse_time_param(texts[i], now);
        if (!t) return std::unexpected(http::bad_request(fmt::format("point {}: {}", i, t.error().message)));
        out.push_back(*t);
    }
    return out;
}

// An empty text is present, so it is refused rather than read as `absent`.
http::ApiResult<WindChoice> parse_wind_param(std::optional<std::string_view> text, WindChoice absent) {
    if (!text) return absent;
    if (*text == "game") return WindChoice::game;
    if (*text == "newest") return WindChoice::newest;
    return std::unexpected(http::bad_request(fmt::format("bad wind {}: game or newest", quoted_literal(*text))));
}

http::ApiResult<std::uint32_t> parse_wind_step(std::optional<std::uint64_t> value, std::string_view key) {
    if (!value) return 3;
    // Compared at 64 bits before narrowing: 4294967297 is refused, where a cast first would have
    // made it 1.
    if (*value == 1 || *value == 3) return std::uint32_t(*value);
    return std::unexpected(
        http::bad_request(fmt::format("bad {} {}: 3 (the game's steps) or 1 (every step a run has)", key, *value)));
}

}  // namespace mrv::api
