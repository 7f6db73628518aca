/*
 * Downloads one key by walking the mirrors in order, with a limited number of requests to each.
 * Every answer is sorted into finished, absent here (next mirror), worth another attempt, or a
 * failure that ends the download. fetch_from_mirrors is a coroutine that suspends on the current
 * TransferLoop for each transfer and each wait. Two values outlast a single mirror, the last
 * failure and whether some mirror reported absence, and they settle the outcome once the mirrors
 * run out. fetch_text_from_mirrors builds on it and adds a UTF-8 check.
 */
#include "fetch/mirror_fetch.hpp"

#include <limits>
#include <optional>

#include <curl/curl.h>
#include <fmt/format.h>

#include "base/log.hpp"
#include "base/utf8.hpp"
#include "fetch/transfer_loop.hpp"

namespace mrv::fetch {
namespace {

// Needed because HTTP/2 answers carry no reason phrase. A status not listed gives an empty text,
// and status_text then prints the bare number.
std::string_view standard_reason(long status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 410: return "Gone";
        case 416: return "Range Not Satisfiable";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "";
    }
}

bool is_success_status(long status) { return status >= 200 && status <= 299; }
// Statuses that may pass by themselves: too many requests and server errors.
bool is_retried(long status) { return status == 429 || (status >= 500 && status <= 599); }

// libcurl ends a transfer under its low-speed limit with the code of a time-out; only its text
// tells it from the request time-out.
bool is_low_speed(const TransferResult& r) {
    return r.code == CURLE_OPERATION_TIMEDOUT && r.error.starts_with("Operation too slow");
}

std::chrono::milliseconds retry_wait(std::uint32_t attempt) {
    // Attempts count from 1: the waits are 500, 1000, 2000 ms and so on. The cap of 20 doublings
    // keeps the shift within 64 bits.
    const std::uint32_t doublings = std::min<std::uint32_t>(attempt - 1, 20);
    return std::chrono::milliseconds(500ll << doublings);
}

}  // namespace

std::string status_text(long status, std::string_view reason) {
    if (reason.empty()) reason = standard_reason(status);
    if (reason.empty()) return fmt::format("{}", status);
    return fmt::format("{} {}", status, reason);
}

// Looks at the innermost message, so context added on the way up does not hide a stall; the error
// must be created with kStalled as its root text.
bool stalled(const Error& error) { return error.root().message() == kStalled; }

Result<FetchClient> FetchClient::build(std::vector<Mirror> mirrors, std::uint32_t attempts,
                                       std::chrono::milliseconds request_timeout, LowSpeed low_speed) {
    auto client = HttpClient::build(std::string(kFetchUserAgent), request_timeout, low_speed);
    if (!client) return std::unexpected(std::move(client.error()));
    return FetchClient{std::move(mirrors), std::move(*client), std::max<std::uint32_t>(attempts, 1)};
}

Task<Result<Fetched>> fetch_from_mirrors(const FetchClient& client, std::string key, FetchRange range,
                                         std::uint64_t max_body) {
    const auto log = logger("mrv_fetch::client");
    const bool probe = std::holds_alternative<Probe>(range);
    const auto* message = std::get_if<MessageRange>(&range);
    std::string range_text;
    if (probe) range_text = "bytes=0-15";
    if (message) range_text = range_header(*message);
    std::uint64_t keep_at_most = max_body;
    bool bounded = false;
    if (message && message->last) {
        bounded = true;
        // For bytes 100 to 199 the span is 99 and the cap 101, one more than the 100 bytes asked
        // for, so an overlong answer stays visible. The min keeps a reversed range from wrapping
        // below zero, and the test on the next line keeps span + 2 from wrapping above the 64-bit
        // range.
        const std::uint64_t span = *message->last - std::min(*message->last, message->first);
        keep_at_most = span >= std::numeric_limits<std::uint64_t>::max() - 1 ? span : span + 2;
    }

    std::optional<Error> last_failure;
    bool absent_seen = false;
    TransferLoop& loop = TransferLoop::current();
    for (const Mirror& mirror : client.mirrors) {
        const std::string url = mirror.base + key;
        for (std::uint32_t attempt = 1; attempt <= client.attempts; ++attempt) {
            std::optional<Error> failure;
            auto easy = client.client->easy_get(url, range_text);
            if (!easy) {
                // Failing to prepare a request counts as a failed attempt and is retried like a
                // network error.
                failure = easy.error().context(fmt::format("requesting {}", url));
            } else {
                TransferOrder order;
                order.easy = *easy;
                order.max_body = keep_at_most;
                // Decides by status whether the body is wanted. A 200 to a range request means the
                // server is sending the whole file, so it is not kept. The pointer `message` stays
                // valid because `range` lives in the coroutine's frame.
                order.keep_body = [probe, message](long status) {
                    return is_success_status(status) && !probe && !(message && status == 200);
                };
                TransferResult r = co_await loop.transfer(std::move(order));
                // A transfer stopped on purpose can end with a curl error code; this flag keeps
                // that from being taken for a broken body.
                const bool cut_by_us = r.stopped != TransferResult::Stop::none;
                // Tested before the status, since a transfer can stall after a good status has
                // arrived or before there is one.
                if (is_low_speed(r)) {
                    const LowSpeed limit = client.client->low_speed();
                    co_return fail(Error(std::string(kStalled))
                                       .context(fmt::format("{} moved less than {} bytes/s for {} s on {}", mirror.name,
                                                            limit.bytes_per_second, limit.window.count(), key)));
                }
                // Status 0 means no HTTP answer came at all, such as a failed connection or a
                // time-out.
                if (r.status == 0) {
                    failure = Error(r.error).context(fmt::format("requesting {}", url));
                } else if (r.status == 403 || r.status == 404) {
                    // 403 counts as absent too, because public object stores may answer it for a
                    // missing key. The break moves to the next mirror without a wait or another
                    // attempt.
                    log->debug("absent on this mirror mirror={} key={} status={}", mirror.name, key,
                               status_text(r.status, r.reason));
                    absent_seen = true;
                    break;
                } else if (is_retried(r.status)) {
                    failure = Error::format("{} answered {} for {}", mirror.name, status_text(r.status, r.reason), key);
                } else if (!is_success_status(r.status)) {
                    // Other statuses, such as 400 or 416, end the whole download: neither a
                    // further attempt nor another mirror is tried.
                    co_return fail("{} answered {} for {}", mirror.name, status_text(r.status, r.reason), key);
                } else if (probe) {
                    co_return Fetched(Got{mirror, {}});
                } else if (message && r.status == 200) {
                    co_return fail("{} ignored the byte range for {}", mirror.name, key);
                } else if (r.stopped == TransferResult::Stop::over_cap && !bounded) {
                    // Only for a whole file or an open range. A bounded range that hits its cap
                    // falls through and is returned with its extra byte.
                    co_return fail("{} sent more than {} bytes for {}", mirror.name, max_body, key);
                } else if (r.code != CURLE_OK && !cut_by_us) {
                    // The status was good but the body broke off; the next attempt starts again
                    // from the beginning.
                    failure = Error(r.error).context("reading the body");
                } else {
                    co_return Fetched(Got{mirror, std::move(r.body)});
                }
            }
            // Only outcomes worth another attempt get here, and each has set `failure`.
            log->debug("fetch failed mirror={} key={} attempt={} error={}", mirror.name, key, attempt,
                       failure->chain());
            last_failure = std::move(failure);
            // No wait follows the last attempt, so the next mirror is asked at once. With 3
            // attempts a failing mirror costs waits of 500 and 1000 ms.
            if (attempt < client.attempts) co_await loop.sleep(retry_wait(attempt));
        }
    }
    // Every mirror answered 403 or 404, or the list of mirrors was empty.
    if (!last_failure) co_return Fetched(Absent{key});
    // One mirror's absence outweighs another's failure: a 404 from the first and repeated 503s
    // from the second give Absent, not an error.
    if (absent_seen) {
        log->debug("absent on a mirror, failing on another: not published yet error={}", last_failure->chain());
        co_return Fetched(Absent{key});
    }
    co_return fail(std::move(*last_failure));
}

Task<Result<FetchedText>> fetch_text_from_mirrors(const FetchClient& client, std::string key, std::uint64_t max_body) {
    auto fetched = co_await fetch_from_mirrors(client, key, WholeFile{}, max_body);
    if (!fetched) co_return fail(std::move(fetched.error()));
    // Absence is passed on as an ordinary result, so callers must tell it apart from a text.
    if (auto* absent = std::get_if<Absent>(&*fetched)) co_return FetchedText(std::move(*absent));
    Got& got = std::get<Got>(*fetched);
    std::string text(got.body.begin(), got.body.end());
    for (std::size_t at = 0; at < text.size();) {
        const DecodedChar c = decode_utf8_at(text, at);
        // Length 0 marks an invalid sequence; without this exit the loop would also stay at the
        // same byte forever.
        if (c.length == 0)
            co_return fail("{} from {} is not UTF-8: {}", key, got.mirror.name,
                           fmt::format("invalid UTF-8 at byte {}", at));
        at += c.length;
    }
    co_return FetchedText(GotText{std::move(got.mirror), std::move(text)});
}

}  // namespace mrv::fetch
