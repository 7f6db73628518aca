/*
 * Serves coast archives from the local map folder or, when the file is not there, relays them from
 * the configured host. The route posts relay_tiles to the blocking pool, where one libcurl
 * transfer feeds keep_header and keep_body through a shared Upstream. At the first body bytes the
 * answer takes one of two ways: a long body of known length is streamed at once, anything else is
 * held and answered after the transfer. A request gets one reply, so later code must know whether
 * start_stream has already given it.
 */
#include "api/files/tile_relay.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <curl/curl.h>
#include <fmt/format.h>

#include "api/files/coast_archives.hpp"
#include "base/ascii_case.hpp"
#include "base/log.hpp"
#include "fetch/http_client.hpp"
#include "fetch/url_text.hpp"
#include "http/blocking_pool.hpp"
#include "http/body_stream.hpp"
#include "http/file_answer.hpp"

namespace mrv::api {

namespace {

constexpr std::chrono::seconds kRelayTimeout{60};
constexpr std::string_view kCopied[] = {"Content-Range", "ETag", "Last-Modified"};

// A byte above 0x7e fails whether char is signed or not: it is then either negative or too large.
bool visible_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); });
}

// The state of one transfer. It lives on relay_tiles's stack, and the callbacks reach it by a raw
// pointer, which holds because the transfer ends before that function returns.
struct Upstream {
    CURL* easy = nullptr;
    http::Reply reply;  // until the answer's head is given
    std::string body;  // a held body
    std::shared_ptr<http::BodyStream> stream;  // a streamed body
    http::Headers headers;  // the copied ones
    bool too_large = false;
    bool client_gone = false;
};

http::Response relayed_head(long status, const http::Headers& copied) {
    http::Response response;
    // A status outside three digits, such as the 0 curl gives when no answer came, turns into 502.
    response.status = status >= 100 && status <= 999 ? static_cast<std::uint16_t>(status) : 502;
    response.headers.set("Accept-Ranges", "bytes");
    // Never the host's own type: an archive is bytes, never a document the browser would run.
    response.headers.set("Content-Type", "application/octet-stream");
    response.headers.set("X-Content-Type-Options", "nosniff");
    for (const auto& [header, value] : copied.fields()) response.headers.set(header, value);
    return response;
}

// At the first bytes of a long body, answers with the head and streams the body from then on.
void start_stream(Upstream& up) {
    // curl reports -1 for an unknown length, which is under the limit below, so such a body is
    // held.
    curl_off_t length = -1;
    curl_easy_getinfo(up.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length <= static_cast<curl_off_t>(kTileRelayHeldBytes)) return;
    long status = 0;
    curl_easy_getinfo(up.easy, CURLINFO_RESPONSE_CODE, &status);
    http::Response response = relayed_head(status, up.headers);
    up.stream = http::BodyStream::make(static_cast<std::uint64_t>(length));
    response.stream = up.stream;
    up.reply(std::move(response));
}

// Returning less than n makes curl stop the transfer with a write error. That code alone does not
// tell why, so the flags record the reason for relay_tiles.
std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* up = static_cast<Upstream*>(user);
    const std::size_t n = size * count;
    // The choice is made at the first bytes only: once the body holds something it is never turned
    // into a stream.
    if (!up->reply.answered() && up->body.empty()) start_stream(*up);
    if (up->stream) {
        if (up->stream->write(std::string_view(data, n))) return n;
        up->client_gone = true;
        return 0;
    }
    // Guards bodies whose length was not announced; one of exactly the limit is still accepted.
    if (up->body.size() + n > kTileRelayMaxBytes) {
        up->too_large = true;
        return 0;
    }
    up->body.append(data, n);
    return n;
}

// curl calls this once for each header line, line ending included. It returns n even for lines it
// ignores, since any other number would end the transfer.
std::size_t keep_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* up = static_cast<Upstream*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    // A new status line (after a redirect or 100 Continue) starts the headers again.
    if (line.starts_with("HTTP/")) up->headers = http::Headers{};
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    const std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) {
        value.remove_suffix(1);
    }
    for (const auto copied : kCopied) {
        // Stored under the spelling in kCopied, so "etag: x" from the host goes out as "ETag: x".
        if (ascii_iequals(name, copied) && visible_ascii(value)) up->headers.set(copied, std::string(value));
    }
    return n;
}

http::Response plain_text(std::uint16_t status, std::string text) {
    http::Response response;
    response.status = status;
    response.headers.set("Content-Type", "text/plain; charset=utf-8");
    response.body = std::move(text);
    return response;
}

http::Response empty_not_found() {
    http::Response response;
    response.status = 404;
    return response;
}

}  // namespace

bool is_tile_archive(std::string_view name) { return std::ranges::find(kCoastArchives, name) != kCoastArchives.end(); }

void relay_tiles(const std::optional<std::string>& files_url, std::string_view name,
                 std::optional<std::string_view> range, http::Reply reply) {
    if (!is_tile_archive(name) || !files_url) return reply(empty_not_found());
    // A Range with control or non-ASCII bytes is dropped, not refused, so it cannot reach the
    // outgoing request.
    const std::string_view asked = range && visible_ascii(*range) ? *range : std::string_view{};
    auto client = fetch::api_http_client(kRelayTimeout);
    if (!client) return reply(plain_text(500, client.error().context("building the HTTP client").chain()));
    const std::string address = fetch::join_url(*files_url, fmt::format("map/{}", name));
    auto easy = (*client)->easy_get(address, asked);
    if (!easy) return reply(plain_text(500, easy.error().chain()));
    Upstream up;
    up.easy = *easy;
    up.reply = std::move(reply);
    curl_easy_setopt(*easy, CURLOPT_WRITEFUNCTION, &keep_body);
    curl_easy_setopt(*easy, CURLOPT_WRITEDATA, &up);
    curl_easy_setopt(*easy, CURLOPT_HEADERFUNCTION, &keep_header);
    curl_easy_setopt(*easy, CURLOPT_HEADERDATA, &up);
    // Blocks this thread until the transfer ends; both callbacks run inside this call.
    const CURLcode code = curl_easy_perform(*easy);
    long status = 0;
    // Must be read before the handle is given back on the next line.
    curl_easy_getinfo(*easy, CURLINFO_RESPONSE_CODE, &status);
    fetch::release_easy(*easy);
    // Tested first, because a client that left also shows up as a curl error and would be logged
    // as a failure of the host.
    if (up.client_gone) {
        up.stream->end();
        return;
    }
    if (code != CURLE_OK || up.too_large) {
        Error error = up.too_large ? Error::format("the answer is over {} bytes", kTileRelayMaxBytes)
                                   : Error(curl_easy_strerror(code));
        // Status 0 means no status line arrived, so the text says "asking"; otherwise the answer
        // broke off while "reading".
        error = std::move(error).context((status == 0 ? "asking " : "reading ") + address);
        logger("mrv_api::files")->warn("the coast tiles from {}: {}", *files_url, error.chain());
        // A streamed body ends short of its length, and its connection closes.
        if (up.stream) return up.stream->end();
        return up.reply(plain_text(502, error.chain()));
    }
    if (up.stream) return up.stream->end();
    // Reached with a held body, or with none at all, in which case keep_body was not called and
    // only the head carries news.
    http::Response response = relayed_head(status, up.headers);
    response.body = std::move(up.body);
    up.reply(std::move(response));
}

void add_tile_relay(http::Router& router, const std::shared_ptr<const feed::FeedState>& feed) {
    router.add(
        http::Method::get, "/tiles/{name}",
        [feed](http::Request request, http::Reply reply) {
            const std::string name(request.param("name").value_or(""));
            if (!is_tile_archive(name)) return reply(empty_not_found());
            // An archive copied into map/ after start is served from there.
            const std::filesystem::path file = feed->data_dir / "map" / name;
            std::error_code ec;
            if (std::filesystem::is_regular_file(file, ec)) return reply(http::file_answer(file, request));
            // The range passed below is a view into the request's headers, so the job owns the
            // request and keeps it alive while relay_tiles runs.
            http::blocking_pool().post([feed, name, request = std::move(request), reply = std::move(reply)]() mutable {
                relay_tiles(feed->files_url, name, request.headers.find("Range"), std::move(reply));
            });
        },
        {.compress = false});
}

}  // namespace mrv::api
