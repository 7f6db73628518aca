/*
 * Builds HTTP clients on libcurl and the easy handles that carry their settings. Building a client
 * sets up libcurl once per process, then creates a share handle whose caches are guarded by
 * mutexes. Each easy handle made by a client is attached to that share, so the client must outlive
 * its handles. A handle goes back through the matching release function, which also frees its
 * header list.
 */
#include "fetch/http_client.hpp"

#include <mutex>

#include <curl/curl.h>

namespace mrv::fetch {
namespace {

// The outcome of the one global set-up is kept, so after a failure later builds report the same
// error instead of trying again.
std::once_flag global_setup;
CURLcode global_result = CURLE_OK;

}  // namespace

// The DNS cache and TLS sessions shared by every transfer of one client.
struct HttpClient::Share {
    CURLSH* handle = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];

    // libcurl calls this around its use of shared data. There is one mutex for each kind of data,
    // so a name lookup does not wait for a TLS session.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Share*>(user)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Share*>(user)->locks[data].unlock(); }
    // This body runs before the members are destroyed, so the mutexes still exist if the cleanup
    // calls the lock functions.
    ~Share() {
        if (handle) curl_share_cleanup(handle);
    }
};

HttpClient::HttpClient(std::string user_agent, std::chrono::milliseconds timeout, LowSpeed low_speed,
                       std::unique_ptr<Share> share)
    : user_agent_(std::move(user_agent)), request_timeout_(timeout), low_speed_(low_speed), share_(std::move(share)) {}

HttpClient::~HttpClient() = default;

Result<std::shared_ptr<const HttpClient>> HttpClient::build(std::string user_agent,
                                                            std::chrono::milliseconds request_timeout,
                                                            LowSpeed low_speed) {
    std::call_once(global_setup, [] { global_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (global_result != CURLE_OK) {
        return fail(Error(curl_easy_strerror(global_result)).context("building the HTTP client"));
    }
    auto share = std::make_unique<Share>();
    share->handle = curl_share_init();
    if (!share->handle) return fail(Error("could not create a share handle").context("building the HTTP client"));
    curl_share_setopt(share->handle, CURLSHOPT_LOCKFUNC, &Share::lock);
    curl_share_setopt(share->handle, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
    // libcurl keeps this raw address. Moving the unique_ptr into the client later leaves the Share
    // itself where it is, so the address stays valid.
    curl_share_setopt(share->handle, CURLSHOPT_USERDATA, share.get());
    // Connections stay with each thread's multi handle (libcurl keeps a pool there and does
    // not support sharing one across threads); names and TLS sessions are shared.
    curl_share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    const CURLSHcode shared = curl_share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    if (shared != CURLSHE_OK) {
        return fail(Error(curl_share_strerror(shared)).context("building the HTTP client"));
    }
    // The constructor is private, which rules out make_shared.
    return std::shared_ptr<const HttpClient>(
        new HttpClient(std::move(user_agent), request_timeout, low_speed, std::move(share)));
}

Result<CURL*> HttpClient::easy_get(const std::string& url, std::string_view range) const {
    CURL* easy = curl_easy_init();
    if (!easy) return fail("could not create a transfer");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_SHARE, share_->handle);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, user_agent_.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::chrono::milliseconds(kConnectTimeout).count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request_timeout_.count()));
    // Without signals, time-outs are usable in a program with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, low_speed_.bytes_per_second);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(low_speed_.window.count()));
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!range.empty()) {
        const std::string header = "Range: " + std::string(range);
        curl_slist* headers = curl_slist_append(nullptr, header.c_str());
        if (!headers) {
            // The caller receives only the error, so the handle has to be freed here.
            curl_easy_cleanup(easy);
            return fail("could not build the Range header");
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        // libcurl copies option strings but not header lists: keep the list until cleanup.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, headers);
    }
    return easy;
}

// Takes the header list back from the handle's private pointer, so callers must not store anything
// else there. The pointer is read before the cleanup, which ends the handle, and the list is freed
// after it, since the handle refers to the list until then. Without a range the pointer is null,
// which curl_slist_free_all accepts.
void release_easy(CURL* easy) {
    if (!easy) return;
    char* headers = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &headers);
    curl_easy_cleanup(easy);
    curl_slist_free_all(reinterpret_cast<curl_slist*>(headers));
}

Result<std::shared_ptr<const HttpClient>> api_http_client(std::chrono::milliseconds request_timeout) {
    return HttpClient::build(std::string(kApiUserAgent), request_timeout);
}

}  // namespace mrv::fetch
