/*
 * Makes one blocking GET with libcurl and gathers the answer in memory. `https_get` hands libcurl
 * the address of a Transfer on its own stack, and the two callbacks fill it on the calling thread
 * while `curl_easy_perform` runs. An HTTP error status still counts as an answer, so callers must
 * test the status themselves; only a failed transfer gives an error.
 */
#include "app/update_http.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "app/app_identity.hpp"
#include "fetch/status_reason.hpp"

namespace mrv::app {
namespace {

// `easy` and `progress` are borrowed from `https_get` and valid only during that call.
struct Transfer {
    CURL* easy = nullptr;
    HttpAnswer answer;
    const ChunkProgress* progress = nullptr;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    t.answer.body.append(data, n);
    if (*t.progress) {
        // libcurl reports -1 when the length is unknown, which is passed on as no total.
        curl_off_t length = -1;
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        (*t.progress)(n, length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
    }
    // Returning anything other than the full count would make libcurl abort the transfer.
    return n;
}

// Keeps the reason phrase of the last status line (after redirects, the final answer's).
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        // The phrase follows the second space: "HTTP/1.1 404 Not Found" gives "Not Found", while
        // "HTTP/2 200" has no second space and gives an empty reason.
        const auto first = line.find(' ');
        const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        t.answer.reason = second == std::string_view::npos ? std::string() : std::string(line.substr(second + 1));
    }
    return n;
}

void global_init() {
    static std::once_flag once;
    // `call_once` makes concurrent first callers wait until libcurl is ready, before any of them
    // creates a handle.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string status_text(const HttpAnswer& answer) {
    const std::string_view reason = answer.reason.empty() ? fetch::status_reason(answer.status) : answer.reason;
    // With no phrase from either source the number stands alone, without a trailing space.
    return reason.empty() ? fmt::format("{}", answer.status) : fmt::format("{} {}", answer.status, reason);
}

Result<HttpAnswer> https_get(const HttpGet& request) {
    global_init();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) return fail("the HTTP client cannot start");
    Transfer t{.easy = easy.get(), .answer = {}, .progress = &request.progress};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    if (request.accept) {
        headers.reset(curl_slist_append(nullptr, fmt::format("Accept: {}", *request.accept).c_str()));
    }
    const std::string agent = fmt::format("marovane-updater/{}", app_version());
    char error_text[CURL_ERROR_SIZE] = {};
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());
    // The limit covers the whole transfer, body included, not just the connection: 30 s becomes
    // 30000 ms.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count() * 1000));
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    // A redirect to plain http fails the transfer instead of being followed.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for time-outs, which do not mix with requests made on
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    // libcurl reads the proxy variables itself, but not this one.
    if (const char* bundle = std::getenv("CURL_CA_BUNDLE"); bundle != nullptr && *bundle != '\0') {
        curl_easy_setopt(e, CURLOPT_CAINFO, bundle);
    }
    const CURLcode code = curl_easy_perform(e);
    if (code != CURLE_OK) {
        // The buffer stays empty when libcurl has no details to give; its general text for the
        // code is used then.
        const std::string detail = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
        return fail("error sending request for url ({}): {}", request.url, detail);
    }
    // After redirects this is the last answer's status, matching the phrase kept by `on_header`.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &t.answer.status);
    return std::move(t.answer);
}

}  // namespace mrv::app
