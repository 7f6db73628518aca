#pragma once
// The server library's request parser with the body gate of body_gate.hpp: the library's own
// callbacks, but for the two that hold the body. Included by the server only.
#include <algorithm>
#include <exception>

#include <restinio/all.hpp>

#include "http/body_gate.hpp"

namespace mrv::http {

// The library's methods under a type of this program's own, which selects the parser settings
// below for the server.
struct GatedMethods : restinio::default_http_methods_t {};

namespace body_gate_detail {

inline std::size_t bytes_kept(const http_parser& parser, const restinio::http_request_header_t& header) {
    RequestHead head;
    head.post = parser.method == HTTP_POST;
    head.target = header.request_target();
    header.for_each_field([&head](const restinio::http_header_field_t& field) {
        if (restinio::impl::is_equal_caseless(field.name(), "Host")) head.hosts.emplace_back(field.value());
        if (restinio::impl::is_equal_caseless(field.name(), "Origin")) head.origins.emplace_back(field.value());
    });
    return body_bytes_kept(head);
}

inline restinio::impl::http_parser_ctx_t& context(http_parser* parser) {
    return *static_cast<restinio::impl::http_parser_ctx_t*>(parser->data);
}

// The head is complete: room is made for the body as announced, up to what is kept of it.
inline int on_headers_complete(http_parser* parser) {
    auto& ctx = context(parser);
    ctx.m_leading_headers_completed = true;
    if (parser->content_length == ULLONG_MAX || parser->content_length == 0) return 0;
    try {
        const std::size_t kept = bytes_kept(*parser, ctx.m_header);
        ctx.m_body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(parser->content_length, kept)));
    } catch (const std::exception&) {
        return -1;
    }
    return 0;
}

// A part of the body: kept while within what is kept, dropped after.
inline int on_body(http_parser* parser, const char* at, std::size_t length) {
    auto& ctx = context(parser);
    try {
        const std::size_t held = ctx.m_body.size();
        std::size_t room = kBodyLimit + 1 > held ? kBodyLimit + 1 - held : 0;
        // Past the common limit, the head decides; it is read again only then.
        if (length > room) {
            const std::size_t kept = bytes_kept(*parser, ctx.m_header);
            room = kept > held ? kept - held : 0;
        }
        ctx.m_body.append(at, std::min(length, room));
    } catch (const std::exception&) {
        return -1;
    }
    return 0;
}

// Where each chunk of a chunked body begins: the library keeps a list of them, which grows with
// every chunk however few bytes are kept, so it is not kept (nothing here reads it).
inline int on_chunk_header(http_parser*) { return 0; }

}  // namespace body_gate_detail
}  // namespace mrv::http

namespace restinio::impl {

template <>
inline http_parser_settings create_parser_settings<mrv::http::GatedMethods>() noexcept {
    http_parser_settings settings = create_parser_settings<default_http_methods_t>();
    settings.on_headers_complete = mrv::http::body_gate_detail::on_headers_complete;
    settings.on_body = mrv::http::body_gate_detail::on_body;
    settings.on_chunk_header = mrv::http::body_gate_detail::on_chunk_header;
    return settings;
}

}  // namespace restinio::impl
