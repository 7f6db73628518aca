#pragma once
// Compression of the API's answers: gzip or deflate, whichever the client's Accept-Encoding
// prefers (never another coding), for bodies of 32 bytes and more that are not images (but SVG),
// event streams or gRPC.
#include <optional>
#include <string>
#include <string_view>

#include "http/http.hpp"

namespace mrv::http {

enum class Coding : std::uint8_t { deflate, gzip };

// The coding an Accept-Encoding value prefers among gzip and deflate: the greatest q above 0,
// gzip on a tie; none when neither is accepted.
std::optional<Coding> preferred_coding(std::string_view accept_encoding);

// Whether an answer with this Content-Type and body length may be compressed.
bool compressible(std::string_view content_type, std::uint64_t body_length);

// The body coded with zlib ("deflate" is the zlib format, as HTTP means it).
// `level` is zlib's, 1 to 9, or -1 for its default.
std::string compress_body(std::string_view body, Coding coding, int level = -1);

// Compresses the answer in place when the request's Accept-Encoding and the answer allow it,
// setting Content-Encoding and Vary.
void compress_answer(Response& response, std::optional<std::string_view> accept_encoding, int level = -1);

}  // namespace mrv::http
