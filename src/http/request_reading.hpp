#pragma once
// Reading a request's JSON body or query into a record, and answering one that cannot be read.
// Each route names its family: the page's bodies (and the boats queries) answer every refusal as
// the JSON 400 error; the extension's posts and the other queries answer in plain text, with 415
// (no JSON content type), 413 (over the limit), 400 (not JSON, or a query) and 422 (JSON of the
// wrong shape).
#include <cstdint>
#include <expected>
#include <string>

#include "base/json_reader.hpp"
#include "http/http.hpp"
#include "http/query_reader.hpp"

namespace mrv::http {

enum class Family : std::uint8_t { page, plain_text };

enum class RefusalKind : std::uint8_t { content_type, too_large, not_received, syntax, data, query };

struct Refusal {
    RefusalKind kind;
    std::string text;  // "Failed to parse the request body as JSON: ..."
};

// The answer to a refusal in the route's family.
Response refusal_answer(const Refusal& refusal, Family family);

// Whether a Content-Type names JSON: application/json or application/<something>+json.
bool is_json_content_type(std::optional<std::string_view> content_type);

// The checks before the reader: the content type, then the length.
std::optional<Refusal> check_json_body(const Request& request);
// A reader's failure as a refusal of the syntax or the data kind.
Refusal body_refusal(const json::ReadError& error);
Refusal query_refusal(const json::ReadError& error);

// The request's body as the record, or the refusal.
template <class T>
std::expected<T, Refusal> read_body(const Request& request, const json::Form<T>& record) {
    if (auto refused = check_json_body(request)) return std::unexpected(std::move(*refused));
    auto value = json::read_json(request.body, record);
    if (!value) return std::unexpected(body_refusal(value.error()));
    return std::move(*value);
}

// The request's query as the record, or the refusal.
template <class T>
std::expected<T, Refusal> read_query(const Request& request, const json::Form<T>& record) {
    auto value = read_query_text(request.query, record);
    if (!value) return std::unexpected(query_refusal(value.error()));
    return std::move(*value);
}

// The same, with a refusal already answered in the family: handlers write
//     auto body = body_or_answer(request, route_body_record(), Family::page);
//     if (!body) return reply(std::move(body.error()));
template <class T>
std::expected<T, Response> body_or_answer(const Request& request, const json::Form<T>& record, Family family) {
    auto value = read_body(request, record);
    if (!value) return std::unexpected(refusal_answer(value.error(), family));
    return std::move(*value);
}

template <class T>
std::expected<T, Response> query_or_answer(const Request& request, const json::Form<T>& record, Family family) {
    auto value = read_query(request, record);
    if (!value) return std::unexpected(refusal_answer(value.error(), family));
    return std::move(*value);
}

}  // namespace mrv::http
