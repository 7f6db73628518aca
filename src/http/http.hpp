#pragma once
// The plain HTTP model of the API: a request as the server received it, the response a handler
// gives, and the handler's signature. Nothing here names the server library, so handlers and
// their tests compile without it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/cancel_token.hpp"

namespace mrv::http {

class BodyStream;  // body_stream.hpp

enum class Method : std::uint8_t { get, head, post, put, del, options, patch, other };

// "GET", "DELETE", ...; `other` as "OTHER".
std::string_view method_name(Method method);
// The method of a request line's word, exactly as written ("GET"); anything else is `other`.
Method method_from_name(std::string_view name);

// Header fields in the order given; names compare without regard to ASCII case.
class Headers {
public:
    // The first value of the field, or none.
    [[nodiscard]] std::optional<std::string_view> find(std::string_view name) const;
    [[nodiscard]] bool has(std::string_view name) const { return find(name).has_value(); }
    // Replaces every field of that name with one.
    void set(std::string_view name, std::string value);
    // Adds a field, keeping the others of that name.
    void add(std::string_view name, std::string value);
    void remove(std::string_view name);

    [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// A path parameter of a route: `{id}` and `{name}` hold one decoded segment, `{*path}` the rest of
// the path as sent.
struct PathParam {
    std::string name;
    std::string value;
};

struct Request {
    Method method = Method::get;
    std::string method_text;  // as sent ("GET", "PROPFIND")
    std::string path;  // as sent, before any decoding
    std::string query;  // the text after "?", as sent; empty when none
    Headers headers;
    std::string body;  // whole, as sent; one longer than kBodyLimit is refused by the body readers
    std::string peer;  // the client's address and port
    std::uint16_t local_port = 0;  // the port this request came in on
    std::vector<PathParam> params;
    CancelToken cancel;  // fires when the client goes away

    // The value of a path parameter, or none.
    [[nodiscard]] std::optional<std::string_view> param(std::string_view name) const;
};

// A body read from a file: a byte range of it, sent as it is on disk.
struct FileBody {
    std::filesystem::path path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct Response {
    std::uint16_t status = 200;
    Headers headers;
    std::string body;
    std::optional<FileBody> file;  // when set, the body is this file range and `body` is ignored
    // When set, the body comes in parts through this stream, `body` and `file` ignored: the head
    // goes at once and the connection closes after the body.
    std::shared_ptr<BodyStream> stream;

    [[nodiscard]] std::uint64_t body_length() const;
};

// Answers one request, once, from any thread. A reply dropped without answering sends 500, so a
// handler's forgotten path never leaves the client waiting.
class Reply {
public:
    using Send = std::move_only_function<void(Response)>;

    Reply() = default;
    explicit Reply(Send send);
    Reply(Reply&& other) noexcept : send_(std::exchange(other.send_, nullptr)) {}
    Reply& operator=(Reply&&) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();

    void operator()(Response response);
    [[nodiscard]] bool answered() const { return !send_; }

private:
    Send send_;
};

// A handler takes the request and answers through its reply, now or later from another thread.
using Handler = std::function<void(Request, Reply)>;

// A handler that answers at once.
Handler answer_now(std::function<Response(const Request&)> answer);

}  // namespace mrv::http
