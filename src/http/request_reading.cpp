/*
 * Decides whether a body may be read as JSON, and turns reading failures into refusals and
 * refusals into responses. The kind of a refusal is set where the failure is found and matters
 * only for plain text answers, where it selects the status; the page family gives its text to one
 * common error.
 */
#include "http/request_reading.hpp"

#include "base/ascii_case.hpp"
#include "base/ascii_trim.hpp"
#include "http/api_error.hpp"
#include "http/server.hpp"

namespace mrv::http {

namespace {
// Kinds that leave the switch by break share the 400 at the end.
std::uint16_t plain_status(RefusalKind kind) {
    switch (kind) {
        case RefusalKind::content_type: return 415;
        case RefusalKind::too_large: return 413;
        case RefusalKind::data: return 422;
        case RefusalKind::not_received:
        case RefusalKind::syntax:
        case RefusalKind::query: break;
    }
    return 400;
}
}  // namespace

Response refusal_answer(const Refusal& refusal, Family family) {
    if (family == Family::page) return error_response(bad_request(refusal.text));
    Response response;
    response.status = plain_status(refusal.kind);
    response.body = refusal.text;
    response.headers.set("Content-Type", "text/plain; charset=utf-8");
    return response;
}

bool is_json_content_type(std::optional<std::string_view> content_type) {
    if (!content_type) return false;
    // Parameters are cut off and case is ignored, so "Application/JSON; charset=utf-8" compares as
    // "application/json".
    const std::string media = ascii_lower(trim_blanks(content_type->substr(0, content_type->find(';'))));
    const std::string_view type = "application/";
    if (!media.starts_with(type)) return false;
    const std::string_view subtype = std::string_view(media).substr(type.size());
    // The size test asks for something before the suffix: "application/problem+json" passes,
    // "application/+json" does not.
    return subtype == "json" || (subtype.size() > 5 && subtype.ends_with("+json"));
}

// The type is checked first, so an oversized body of another type is refused for its type. A body
// of exactly kBodyLimit bytes passes.
std::optional<Refusal> check_json_body(const Request& request) {
    if (!is_json_content_type(request.headers.find("Content-Type"))) {
        return Refusal{RefusalKind::content_type, "Expected request with `Content-Type: application/json`"};
    }
    if (request.body.size() > kBodyLimit) {
        return Refusal{RefusalKind::too_large, "Failed to buffer the request body: length limit exceeded"};
    }
    return std::nullopt;
}

// Any error kind other than syntax counts as data, which separates 400 from 422 in plain text.
Refusal body_refusal(const json::ReadError& error) {
    if (error.kind == json::ErrorKind::syntax) {
        return {RefusalKind::syntax, "Failed to parse the request body as JSON: " + error.text()};
    }
    return {RefusalKind::data, "Failed to deserialize the JSON body into the target type: " + error.text()};
}

Refusal query_refusal(const json::ReadError& error) {
    return {RefusalKind::query, "Failed to deserialize query string: " + error.text()};
}

}  // namespace mrv::http
