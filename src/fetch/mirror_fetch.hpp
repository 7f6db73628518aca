#pragma once
// Downloads from a model's mirrors: one file, one byte range of a file or a 16-byte probe,
// from the first mirror that has it, with a few attempts a mirror and a doubling wait. Three
// outcomes: got (with the mirror), absent (not published yet) and failed (an error).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "fetch/http_client.hpp"
#include "fetch/inventory.hpp"
#include "fetch/mirror.hpp"
#include "fetch/task.hpp"

namespace mrv::fetch {

// Far above any real GRIB2 file or inventory: what a broken or hostile server can make the
// process hold in memory for one download.
inline constexpr std::uint64_t kMaxGribBody = 256ull << 20;
inline constexpr std::uint64_t kMaxInventoryBody = 16ull << 20;

struct FetchClient {
    std::vector<Mirror> mirrors;  // in order of use
    std::shared_ptr<const HttpClient> client;
    std::uint32_t attempts = 1;  // requests per mirror, at least 1

    // The weather downloads' client: user agent "mrv-fetch/0.1.0 (seawend-router)"; an
    // `attempts` of 0 is taken as 1.
    static Result<FetchClient> build(std::vector<Mirror> mirrors, std::uint32_t attempts,
                                     std::chrono::milliseconds request_timeout, LowSpeed low_speed = {});
};

struct WholeFile {};
struct Probe {};  // "bytes=0-15", body never read
using FetchRange = std::variant<WholeFile, MessageRange, Probe>;

struct Got {
    Mirror mirror;
    std::vector<std::uint8_t> body;
};
struct Absent {
    std::string what;
};
using Fetched = std::variant<Got, Absent>;

struct GotText {
    Mirror mirror;
    std::string text;
};
using FetchedText = std::variant<GotText, Absent>;

// A transfer that stalled (below the client's low-speed limit for its window) ends its download
// at once, with no further attempt or mirror: the next pass tries again, and a unit behind a
// stalled mirror is not held for minutes.
inline constexpr std::string_view kStalled = "the transfer stalled";

// Whether the error is (or wraps) a stalled transfer.
bool stalled(const Error& error);

// The key is the file's path under a mirror base. `max_body` bounds a whole file or an open
// range (a body beyond it fails at once); a bounded range keeps at most one byte more than
// its length, which the caller's length check then refuses.
Task<Result<Fetched>> fetch_from_mirrors(const FetchClient& client, std::string key, FetchRange range,
                                         std::uint64_t max_body = kMaxGribBody);

// A whole file as UTF-8 text (an inventory).
Task<Result<FetchedText>> fetch_text_from_mirrors(const FetchClient& client, std::string key,
                                                  std::uint64_t max_body = kMaxInventoryBody);

// "503 Service Unavailable": the status and its reason phrase (the server's, else the
// standard one).
std::string status_text(long status, std::string_view reason);

}  // namespace mrv::fetch
