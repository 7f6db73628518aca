/*
 * Fetches the race list as raw bytes and lets them through only if they parse to at least one
 * entry. The source's prefix picks the route, curl for http and https or a plain file read for the
 * rest, and both routes obey the same size limit. The parsed entries serve as a check and are
 * dropped; the caller gets the bytes.
 */
#include "fetch/race_list_download.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include "base/bounded_read.hpp"
#include "fetch/http_client.hpp"
#include "fetch/mirror_fetch.hpp"
#include "fetch/race_list_file.hpp"

namespace mrv::fetch {

namespace {

struct Sink {
    std::string body;
    bool too_large = false;
};

std::size_t keep_bytes(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    // Tested before appending, so the body never grows past the limit. Returning fewer bytes than
    // were offered makes curl stop with a write error.
    if (sink->body.size() + n > kRaceListMaxBytes) {
        sink->too_large = true;
        return 0;  // ends the transfer
    }
    sink->body.append(data, n);
    return n;
}

Result<std::string> get_address(const std::string& url) {
    auto client = HttpClient::build(std::string(kRaceListUserAgent), kRaceListTimeout);
    if (!client) return fail(std::move(client.error()));
    auto easy = (*client)->easy_get(url, "");
    if (!easy) return fail(std::move(easy.error()));
    Sink sink;
    curl_easy_setopt(*easy, CURLOPT_WRITEFUNCTION, &keep_bytes);
    curl_easy_setopt(*easy, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(*easy);
    long status = 0;
    curl_easy_getinfo(*easy, CURLINFO_RESPONSE_CODE, &status);
    // The status has to be read before the handle is released; after that, every return below can
    // leave without further cleanup.
    release_easy(*easy);
    // Comes first because stopping at the limit also leaves a curl error, which would otherwise
    // hide the real reason.
    if (sink.too_large) {
        return fail(Error::format("the answer is over {} bytes", kRaceListMaxBytes).context("reading " + url));
    }
    // Status 0 means no HTTP answer came at all. A transfer that broke after an answer is reported
    // further down, after the status check, so a cut-off 404 is still reported as a 404.
    if (code != CURLE_OK && status == 0) {
        return fail(Error(curl_easy_strerror(code)).context("asking " + url));
    }
    if (status < 200 || status > 299) return fail("{} answered {}", url, status_text(status, ""));
    if (code != CURLE_OK) return fail(Error(curl_easy_strerror(code)).context("reading " + url));
    return std::move(sink.body);
}

Result<std::string> read_source_file(const std::string& path) {
    auto read = read_at_most(path, kRaceListMaxBytes);
    if (!read) return fail(std::move(read.error()).context("reading " + path));
    if (!read->complete) {
        return fail(Error::format("the file is over {} bytes", kRaceListMaxBytes).context("reading " + path));
    }
    return std::move(read->bytes);
}

}  // namespace

Result<std::string> download_race_list(std::string_view source) {
    const std::string text(source);
    const bool address = source.starts_with("http://") || source.starts_with("https://");
    auto bytes = address ? get_address(text) : read_source_file(text);
    if (!bytes) return bytes;
    auto entries = parse_race_list(*bytes);
    if (!entries) return fail(std::move(entries.error()).context(fmt::format("the list from {}", text)));
    // An empty array parses without error, so it needs its own refusal here.
    if (entries->empty()) return fail("the list from {} is empty", text);
    return bytes;
}

}  // namespace mrv::fetch
