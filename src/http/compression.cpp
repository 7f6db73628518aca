/*
 * Negotiates a coding with the client and compresses an answer held in memory. `compress_answer`
 * drives the rest: it first rules out answers by their shape, then by `compressible`, and only
 * then reads the request's preference through `preferred_coding`. The body is coded in one pass by
 * `compress_body`, and the headers are changed to match. An answer that fails a check keeps its
 * body as it was.
 */
#include "http/compression.hpp"

#include <zlib.h>
#include <charconv>
#include <limits>

#include "base/ascii_case.hpp"
#include "base/ascii_trim.hpp"
#include "base/fatal.hpp"

namespace mrv::http {

namespace {
// In bytes; a body of exactly 32 passes.
constexpr std::uint64_t kLeastCompressed = 32;

// The q of an item's parameters; 1 without one, 0 when it does not read.
double quality(std::string_view params) {
    // Parameters other than q are skipped, so "level=1;q=0.5" gives 0.5; the first q found
    // decides.
    while (!params.empty()) {
        const std::size_t semi = params.find(';');
        const std::string_view param = trim_blanks(params.substr(0, semi));
        params = semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
        if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
            const std::string_view value = trim_blanks(param.substr(2));
            double q = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), q);
            // The whole value must be a number from 0 to 1. For "0.5x" or "2" the result is 0,
            // which makes `preferred_coding` pass over the item as if the client had refused it.
            if (ec != std::errc{} || end != value.data() + value.size() || q < 0 || q > 1) return 0;
            return q;
        }
    }
    return 1;
}
}  // namespace

// Names other than the two, "*" and "identity" among them, leave `coding` empty and are skipped,
// so a bare "*" selects nothing.
std::optional<Coding> preferred_coding(std::string_view accept_encoding) {
    std::optional<Coding> best;
    double best_q = 0;
    while (!accept_encoding.empty()) {
        const std::size_t comma = accept_encoding.find(',');
        const std::string_view item = accept_encoding.substr(0, comma);
        accept_encoding = comma == std::string_view::npos ? std::string_view{} : accept_encoding.substr(comma + 1);
        const std::size_t semi = item.find(';');
        const std::string_view name = trim_blanks(item.substr(0, semi));
        const double q = semi == std::string_view::npos ? 1.0 : quality(item.substr(semi + 1));
        std::optional<Coding> coding;
        if (ascii_iequals(name, "gzip")) coding = Coding::gzip;
        if (ascii_iequals(name, "deflate")) coding = Coding::deflate;
        if (!coding || q <= 0) continue;
        // The tie rule rests on the enum's order, where gzip comes after deflate: "deflate, gzip"
        // and "gzip, deflate" both give gzip. Reordering `Coding` would turn it round.
        if (!best || q > best_q || (q == best_q && *coding > *best)) {
            best = coding;
            best_q = q;
        }
    }
    return best;
}

bool compressible(std::string_view content_type, std::uint64_t body_length) {
    if (body_length < kLeastCompressed) return false;
    // Parameters are cut off first, so "text/event-stream; charset=utf-8" is still recognised as
    // an event stream.
    const std::string type = ascii_lower(trim_blanks(content_type.substr(0, content_type.find(';'))));
    // The grpc-web types share the prefix but stay compressible.
    if (type.starts_with("application/grpc") && !type.starts_with("application/grpc-web")) return false;
    if (type.starts_with("image/") && type != "image/svg+xml") return false;
    return type != "text/event-stream";
}

std::string compress_body(std::string_view body, Coding coding, int level) {
    z_stream stream{};
    // 15 is zlib's largest window, 32 KiB; adding 16 makes it write a gzip header and trailer in
    // place of its own.
    const int window_bits = coding == Coding::gzip ? 15 + 16 : 15;
    if (deflateInit2(&stream, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        fatal("zlib could not start a compression stream");
    }
    // The bound depends on the stream's settings, so it is asked after the initialisation. With
    // that much room a single `deflate` call with Z_FINISH can complete the output, and no loop is
    // needed.
    std::string out(deflateBound(&stream, static_cast<uLong>(body.size())), '\0');
    // zlib's interface takes non-const pointers; it only reads the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    // zlib counts input in a uInt, so the caller must keep the body within that range;
    // `compress_answer` checks it beforehand.
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) fatal("zlib could not compress an answer within its bound");
    out.resize(stream.total_out);
    return out;
}

void compress_answer(Response& response, std::optional<std::string_view> accept_encoding, int level) {
    // File and stream bodies are not in `body`, a body with Content-Encoding is already coded, and
    // a Content-Range counts bytes of the uncompressed form.
    if (response.file || response.stream || response.headers.has("Content-Encoding") ||
        response.headers.has("Content-Range"))
        return;
    if (!compressible(response.headers.find("Content-Type").value_or(""), response.body.size())) return;
    if (response.body.size() > std::numeric_limits<uInt>::max()) return;
    // Added before the request is looked at, so an answer sent uncompressed also tells caches that
    // it depends on Accept-Encoding.
    response.headers.add("Vary", "accept-encoding");
    if (!accept_encoding) return;
    const auto coding = preferred_coding(*accept_encoding);
    if (!coding) return;
    response.body = compress_body(response.body, *coding, level);
    response.headers.set("Content-Encoding", *coding == Coding::gzip ? "gzip" : "deflate");
}

}  // namespace mrv::http
