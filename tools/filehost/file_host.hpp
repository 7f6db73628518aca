#pragma once
// A small HTTP/1.1 file host on 127.0.0.1 (HTTPS when given a certificate) for the download
// tests: serves a folder with byte ranges (206, 416, Content-Range) and keep-alive, follows a
// per-path script (statuses in sequence, a delay, a 200 that ignores the range, a body cut
// short of its Content-Length, no Content-Length), and logs every request with the most
// requests in flight.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace mrv::filehost {

// What the host does with the requests of one path. Statuses are taken in turn, the last one
// repeating; 200 means "serve the file" (206 for a range), anything else is answered as is.
struct PathScript {
    std::vector<int> statuses;
    int delay_ms = 0;  // before every answer
    bool ignore_range = false;  // answer 200 with the whole file even to a range
    std::uint64_t cut = 0;  // bytes held back from the body, the connection then closed
    bool no_length = false;  // no Content-Length: the body ends when the connection closes
};

// A certificate chain and its private key, both PEM: the host then speaks only HTTPS.
struct TlsFiles {
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// A script keyed by URL path ("/gfs.20260910/..."), "*" for every other path.
using Script = std::map<std::string, PathScript>;

// From JSON: {"/path": {"statuses": [404, 200], "delay_ms": 10, "ignore_range": true, "cut": 2,
// "no_length": true}}.
Result<Script> parse_script(std::string_view text);

struct LogEntry {
    std::string method;
    std::string path;
    std::string range;
    std::string user_agent;
    int status = 0;
    int in_flight = 0;  // requests being answered when this one arrived, itself included
};

class FileHost {
public:
    // Starts listening on 127.0.0.1 (port 0: any free port) and serving on threads of its own.
    static Result<std::unique_ptr<FileHost>> start(std::filesystem::path root, Script script = {},
                                                   std::uint16_t port = 0,
                                                   std::optional<std::filesystem::path> log_file = std::nullopt,
                                                   std::optional<TlsFiles> tls = std::nullopt);
    ~FileHost();
    FileHost(const FileHost&) = delete;
    FileHost& operator=(const FileHost&) = delete;

    std::uint16_t port() const;
    // "http://127.0.0.1:PORT/", or "https://..." with TLS.
    std::string address() const;
    std::vector<LogEntry> log() const;
    int most_in_flight() const;
    // Requests being answered now (a delayed one counts from its arrival).
    int in_flight() const;
    void set_script(Script script);

    struct Impl;

private:
    explicit FileHost(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace mrv::filehost
