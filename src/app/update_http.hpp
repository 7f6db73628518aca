#pragma once
// The update service's requests, on libcurl: one GET over https with a time-out, our user
// agent, the proxy environment variables and `CURL_CA_BUNDLE` when set, the body kept in memory.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/error.hpp"

namespace mrv::app {

struct HttpAnswer {
    long status = 0;
    std::string reason;  // the status line's phrase, empty when the server sent none
    std::string body;
};

// Called for each chunk received with its length and the announced length (Content-Length),
// if any.
using ChunkProgress = std::function<void(std::uint64_t chunk, std::optional<std::uint64_t> total)>;

struct HttpGet {
    std::string url;
    std::optional<std::string> accept;
    std::chrono::seconds timeout{30};
    ChunkProgress progress;
};

// The answer, whatever its status; an error with the HTTP client's text when no answer came.
Result<HttpAnswer> https_get(const HttpGet& request);

// "404 Not Found": the status and its phrase as the server gave it (the standard one otherwise).
std::string status_text(const HttpAnswer& answer);

}  // namespace mrv::app
