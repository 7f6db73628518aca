#pragma once
// A small HTTP client for the API's tests (libcurl), talking to 127.0.0.1 only, and a raw socket
// for what curl will not send.
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mrv::test_support {

struct Answer {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;

    // The first value of a header (name in any case), or none.
    std::optional<std::string> header(std::string name) const;
};

struct Call {
    std::string method = "GET";
    std::string path = "/";
    std::vector<std::string> headers;  // "Name: value"; "Name:" removes curl's own
    std::optional<std::string> body;
    bool path_as_is = false;  // sent without curl folding "../"
    // Asks for any encoding curl can undo, and undoes it, as a browser does; off by default, so
    // that a test sees the bytes as sent.
    bool decoded = false;
};

// Calls to 127.0.0.1:port on one libcurl handle, whose connection stays open between calls as a
// browser's does: what benchmarks that time calls one after another use.
class Connection {
public:
    explicit Connection(std::uint16_t port);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Sends the call and gives the answer; the status is 0 when no answer came.
    Answer fetch(const Call& call);

private:
    std::uint16_t port_;
    void* curl_;  // CURL*
};

// Sends the call to 127.0.0.1:port on a connection of its own and gives the answer; the status
// is 0 when no answer came.
Answer fetch(std::uint16_t port, const Call& call);
Answer get(std::uint16_t port, std::string path, std::vector<std::string> headers = {});

// Sends raw bytes on a new connection and reads until the server closes it or one answer is
// whole; gives what was read.
std::string raw_exchange(std::uint16_t port, const std::string& bytes);

// Sends a request on a new connection, waits until `handled` is ready, then closes the
// connection without reading the answer.
void send_then_close(std::uint16_t port, const std::string& bytes, std::future<void> handled);

}  // namespace mrv::test_support
