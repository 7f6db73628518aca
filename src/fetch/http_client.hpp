#pragma once
// The two HTTP clients of the system, on libcurl: the weather downloads' and the API core's
// own file downloads'. A client is the settings of its requests plus the name and TLS session
// caches shared by every transfer made through it; connections are pooled by the transfer loop
// of each thread.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"

typedef void CURL;

namespace mrv::fetch {

inline constexpr std::string_view kFetchUserAgent = "mrv-fetch/0.1.0 (seawend-router)";
inline constexpr std::string_view kApiUserAgent = "marovane/0.1.0";
inline constexpr std::chrono::seconds kConnectTimeout{20};
inline constexpr long kMaxRedirects = 10;
// The receive buffer of a transfer: a message of a megabyte or more arrives in a few large reads
// instead of a hundred 16 KiB ones.
inline constexpr long kReceiveBuffer = 256L << 10;

// A transfer that moves fewer than `bytes_per_second` for `window` in a row is ended: a mirror
// that stalls would otherwise hold its download until the request time-out, minutes later.
struct LowSpeed {
    long bytes_per_second = 1024;
    std::chrono::seconds window{30};
};

class HttpClient {
public:
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Builds a client; the first call of the process sets up libcurl and its TLS back end.
    static Result<std::shared_ptr<const HttpClient>> build(std::string user_agent,
                                                           std::chrono::milliseconds request_timeout,
                                                           LowSpeed low_speed = {});

    // A new easy handle for a GET of the URL with this client's settings: the user agent,
    // 20 s to connect, the request time-out over the whole transfer, http and https only,
    // at most 10 redirects, TLS verification on, the proxy of the usual environment
    // variables, the low-speed limit. `range` is the Range header's value, or empty for none.
    Result<CURL*> easy_get(const std::string& url, std::string_view range) const;

    const std::string& user_agent() const { return user_agent_; }
    std::chrono::milliseconds request_timeout() const { return request_timeout_; }
    LowSpeed low_speed() const { return low_speed_; }

private:
    struct Share;
    HttpClient(std::string user_agent, std::chrono::milliseconds timeout, LowSpeed low_speed,
               std::unique_ptr<Share> share);
    std::string user_agent_;
    std::chrono::milliseconds request_timeout_;
    LowSpeed low_speed_;
    std::unique_ptr<Share> share_;
};

// Frees a handle made by easy_get, with its header list.
void release_easy(CURL* easy);

// The API core's plain client: user agent "marovane/0.1.0". Every call builds a new one.
Result<std::shared_ptr<const HttpClient>> api_http_client(std::chrono::milliseconds request_timeout);

}  // namespace mrv::fetch
