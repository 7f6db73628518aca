// The server library (RESTinio on standalone Asio) kept behind the plain model of http.hpp.
#include "http/server.hpp"

#include <fcntl.h>
#include <csignal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include <restinio/all.hpp>

#include "base/log.hpp"
#include "http/body_stream.hpp"
#include "http/internal/body_gate_parser.hpp"

namespace mrv::http {

namespace {

constexpr std::size_t kUrlLimit = 65'536;
constexpr std::size_t kFieldNameLimit = 8'192;
constexpr std::size_t kFieldValueLimit = 65'536;
constexpr std::size_t kFieldCountLimit = 256;

// The library's own events: its errors (failed connections) reach the log at error level, the
// rest is dropped.
class LibraryLog {
public:
    template <class Builder>
    void trace(Builder&&) const noexcept {}
    template <class Builder>
    void info(Builder&&) const noexcept {}
    template <class Builder>
    void warn(Builder&& builder) const noexcept {
        try {
            logger("mrv_api::http")->warn("{}", builder());
        } catch (...) {}
    }
    template <class Builder>
    void error(Builder&& builder) const noexcept {
        try {
            logger("mrv_api::http")->error("{}", builder());
        } catch (...) {}
    }
};

// The cancellation tokens of the requests in progress, by connection; a connection that
// closes fires its tokens.
class ConnectionWatch {
public:
    void state_changed(const restinio::connection_state::notice_t& notice) noexcept {
        if (!restinio::holds_alternative<restinio::connection_state::closed_t>(notice.cause())) return;
        std::map<std::uint64_t, CancelToken> tokens;
        {
            const std::lock_guard lock(mutex_);
            const auto it = tokens_.find(notice.connection_id());
            if (it == tokens_.end()) return;
            tokens.swap(it->second);
            tokens_.erase(it);
        }
        for (auto& [serial, token] : tokens) token.fire();
    }

    // A new token for a request of the connection, and its serial to release it with.
    std::pair<CancelToken, std::uint64_t> watch(std::uint64_t connection) {
        CancelToken token = CancelToken::make();
        const std::lock_guard lock(mutex_);
        const std::uint64_t serial = ++serial_;
        tokens_[connection].emplace(serial, token);
        return {token, serial};
    }

    // Forgets a request that was answered.
    void release(std::uint64_t connection, std::uint64_t serial) {
        const std::lock_guard lock(mutex_);
        const auto it = tokens_.find(connection);
        if (it == tokens_.end()) return;
        it->second.erase(serial);
        if (it->second.empty()) tokens_.erase(it);
    }

private:
    std::mutex mutex_;
    std::uint64_t serial_ = 0;
    std::unordered_map<std::uint64_t, std::map<std::uint64_t, CancelToken>> tokens_;
};

struct Traits : restinio::default_traits_t {
    using logger_t = LibraryLog;
    using connection_state_listener_t = ConnectionWatch;
    // Bodies are kept as body_gate.hpp says, not to one limit for every route.
    using http_methods_mapper_t = GatedMethods;
};

using LibraryRequest = restinio::request_handle_t;

// A request as a Reply holds it. The request's connection (its socket, strand and timers) lives in
// the server's io_context; holding the context too lets a Reply outlive the server: whoever drops
// the last hold releases the request first, then the context.
struct HeldRequest {
    std::shared_ptr<asio::io_context> io;  // declared first, so destroyed after the request
    LibraryRequest request;
};

Request plain_request(const LibraryRequest& from, std::uint16_t port) {
    const auto& header = from->header();
    Request request;
    request.method_text = header.method().c_str();
    request.method = method_from_name(request.method_text);
    request.path = std::string(header.path());
    request.query = std::string(header.query());
    header.for_each_field(
        [&request](const restinio::http_header_field_t& field) { request.headers.add(field.name(), field.value()); });
    request.body = from->body();
    request.peer = fmt::format("{}", restinio::fmtlib_tools::streamed(from->remote_endpoint()));
    request.local_port = port;
    return request;
}

std::string reason_phrase(std::uint16_t status) {
    const char* text = http_status_str(static_cast<enum http_status>(status));
    return text ? text : "";
}

// The answers being written. Stopping waits for them, so that no write is cut off (the library
// keeps a connection whose file write was cut off for ever), and refuses later ones, which would
// write through a stopped server.
class Writes {
public:
    // False once the server stops.
    bool begin() {
        const std::lock_guard lock(mutex_);
        if (!open_) return false;
        ++writing_;
        return true;
    }
    void end() {
        {
            const std::lock_guard lock(mutex_);
            --writing_;
        }
        idle_.notify_all();
    }
    // Refuses new writes and waits a while for those under way.
    void close() {
        std::unique_lock lock(mutex_);
        open_ = false;
        idle_.wait_for(lock, std::chrono::seconds(5), [this] { return writing_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    bool open_ = true;
    int writing_ = 0;
};

// Files up to this size (the page, its data and every tile range the map asks) are read and sent
// as a plain body: the library's sendfile path frees its operation while still using it when the
// peer has already reset the connection, so it is kept for whole archives only.
constexpr std::uint64_t kReadWholeMax = 16ULL << 20;

std::string file_range(const FileBody& file) {
    std::ifstream in(file.path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(file.length), '\0');
    if (!in.seekg(static_cast<std::streamoff>(file.offset)) ||
        !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw std::runtime_error("cannot read " + std::to_string(file.length) + " bytes at " +
                                 std::to_string(file.offset));
    }
    return bytes;
}

using Answer = restinio::response_builder_t<restinio::user_controlled_output_t>;

// A streamed body's way out: each part is appended and flushed by the producer's thread, one at a
// time, after the head went from the server's.
class StreamSink final : public BodyStream::Sink {
public:
    StreamSink(Answer answer, std::shared_ptr<Writes> writes)
        : answer_(std::move(answer)), writes_(std::move(writes)) {}
    ~StreamSink() override { finish(); }
    StreamSink(const StreamSink&) = delete;
    StreamSink& operator=(const StreamSink&) = delete;

    void send(std::string part, std::function<void(bool)> written) override {
        try {
            answer_.append_body(std::move(part));
            answer_.flush([written](const asio::error_code& ec) { written(!ec); });
        } catch (const std::exception& e) {
            logger("mrv_api::http")->error("cannot send a part of an answer: {}", e.what());
            written(false);
        }
    }

    void finish() override {
        if (finished_) return;
        finished_ = true;
        try {
            answer_.done([writes = writes_](const asio::error_code&) { writes->end(); });
        } catch (const std::exception& e) {
            logger("mrv_api::http")->error("cannot end an answer: {}", e.what());
            writes_->end();
        }
    }

private:
    Answer answer_;
    std::shared_ptr<Writes> writes_;
    bool finished_ = false;
};

void write(const LibraryRequest& to, bool head, Response response, const std::shared_ptr<Writes>& writes) {
    auto answer = to->create_response<restinio::user_controlled_output_t>(
        restinio::http_status_line_t{restinio::http_status_code_t{response.status}, reason_phrase(response.status)});
    for (const auto& [name, value] : response.headers.fields()) {
        if (restinio::impl::is_equal_caseless(name, "Content-Length")) continue;
        answer.append_header(name, value);
    }
    if (response.stream) {
        answer.set_content_length(static_cast<std::size_t>(response.stream->length()));
        // Closing after the body is how a client learns that a body cut short of its length was cut.
        answer.connection_close();
        if (head) {
            response.stream->refuse();
            answer.done([writes](const asio::error_code&) { writes->end(); });
            return;
        }
        answer.flush();
        response.stream->attach(std::make_shared<StreamSink>(std::move(answer), writes));
        return;
    }
    if (response.file) {
        try {
            answer.set_content_length(static_cast<std::size_t>(response.file->length));
            if (!head && response.file->length > 0 && response.file->length <= kReadWholeMax) {
                answer.set_body(file_range(*response.file));
            } else if (!head && response.file->length > 0) {
                auto file = restinio::sendfile(response.file->path.string());
                file.offset_and_size(static_cast<restinio::file_offset_t>(response.file->offset),
                                     response.file->length);
                answer.set_body(std::move(file));
            }
        } catch (const std::exception& e) {
            logger("mrv_api::http")->error("cannot send the file {}: {}", response.file->path.string(), e.what());
            auto failed = to->create_response(restinio::status_internal_server_error());
            failed.done([writes](const asio::error_code&) { writes->end(); });
            return;
        }
    } else {
        answer.set_content_length(response.body.size());
        if (!head) answer.set_body(std::move(response.body));
    }
    answer.done([writes](const asio::error_code&) { writes->end(); });
}

void send(const LibraryRequest& to, bool head, Response response, const std::shared_ptr<Writes>& writes) {
    const std::shared_ptr<BodyStream> stream = response.stream;
    if (!writes->begin()) {
        if (stream) stream->refuse();
        return;
    }
    try {
        write(to, head, std::move(response), writes);
    } catch (const std::exception& e) {
        logger("mrv_api::http")->error("cannot send an answer: {}", e.what());
        if (stream) stream->refuse();
        writes->end();
    }
}

class LibraryServer final : public Server {
public:
    LibraryServer(std::shared_ptr<const Router> router, std::shared_ptr<ConnectionWatch> watch)
        : router_(std::move(router)), watch_(std::move(watch)) {}
    ~LibraryServer() override { stop(); }

    std::expected<void, ListenFailure> open(const ServerOptions& options) {
        auto settings = restinio::server_settings_t<Traits>{}
                            .address("127.0.0.1")
                            .port(options.port)
                            .acceptor_post_bind_hook([this](asio::ip::tcp::acceptor& acceptor) {
                                port_ = acceptor.local_endpoint().port();
                                add_served_port(port_);
                                // Programs started later (the web view's helpers, the browser) must
                                // not inherit the listening socket: they would hold the port after
                                // this process ends, and the next start would move to another one.
                                ::fcntl(acceptor.native_handle(), F_SETFD, FD_CLOEXEC);
                            })
                            // The body gate (body_gate.hpp) keeps bodies, past any of them read and
                            // dropped; a request line or headers beyond any browser's close the connection.
                            .incoming_http_msg_limits(restinio::incoming_http_msg_limits_t{}
                                                          .max_body_size(kSaveBodyLimit + 1)
                                                          .max_url_size(kUrlLimit)
                                                          .max_field_name_size(kFieldNameLimit)
                                                          .max_field_value_size(kFieldValueLimit)
                                                          .max_field_count(kFieldCountLimit))
                            // The connection keeps reading while a request is handled, so a client that goes
                            // away is seen at once.
                            .max_pipelined_requests(16)
                            // Route searches may run for minutes; a large answer may be read slowly.
                            .handle_request_timeout(std::chrono::hours(24))
                            .write_http_response_timelimit(std::chrono::minutes(1))
                            .connection_state_listener(watch_)
                            .request_handler([this](const LibraryRequest& request) { return handle(request); });
        // Address reuse, as this system has it, binds over connections still waiting out their
        // close (a restart within a minute keeps its port) but never beside a live listener.
        settings.acceptor_options_setter([](restinio::acceptor_options_t& acceptor) {
            acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
        });
        try {
            running_ = restinio::run_async<Traits>(restinio::io_context_holder_t{io_}, std::move(settings),
                                                   options.threads == 0 ? 1 : options.threads);
        } catch (const std::system_error& e) {
            return std::unexpected(
                ListenFailure{Error::format("{} (os error {})", e.code().message(), e.code().value()),
                              e.code() == std::errc::address_in_use || e.code() == asio::error::address_in_use});
        } catch (const std::exception& e) {
            return std::unexpected(ListenFailure{Error(e.what())});
        }
        return {};
    }

    void serve(std::shared_ptr<const Router> router) override {
        std::vector<LibraryRequest> waiting;
        {
            const std::lock_guard lock(router_mutex_);
            router_ = std::move(router);
            waiting.swap(waiting_);
        }
        for (const LibraryRequest& request : waiting) dispatch(router_, request);
    }

    std::uint16_t port() const override { return port_.load(); }

    void stop() override {
        if (!running_) return;
        writes_->close();
        running_->stop();
        running_->wait();
        running_.reset();
        remove_served_port(port_.load());
    }

private:
    restinio::request_handling_status_t handle(const LibraryRequest& from) {
        std::shared_ptr<const Router> router;
        {
            const std::lock_guard lock(router_mutex_);
            if (!router_) {
                waiting_.push_back(from);
                return restinio::request_accepted();
            }
            router = router_;
        }
        dispatch(router, from);
        return restinio::request_accepted();
    }

    void dispatch(const std::shared_ptr<const Router>& router, const LibraryRequest& from) {
        Request request = plain_request(from, port_.load());
        const std::uint64_t connection = from->connection_id();
        auto [token, serial] = watch_->watch(connection);
        request.cancel = token;
        const bool head = request.method == Method::head;
        router->handle(std::move(request), Reply([held = HeldRequest{io_, from}, head, watch = watch_, writes = writes_,
                                                  connection, serial = serial](Response response) {
                           watch->release(connection, serial);
                           send(held.request, head, std::move(response), writes);
                       }));
    }

    std::mutex router_mutex_;  // guards the two below: the router is given once, after listening starts
    std::shared_ptr<const Router> router_;
    std::vector<LibraryRequest> waiting_;
    std::shared_ptr<ConnectionWatch> watch_;
    std::shared_ptr<Writes> writes_ = std::make_shared<Writes>();
    // Shared with every Reply, so a request released after stop() still finds its connection's
    // context; the last holder destroys it.
    std::shared_ptr<asio::io_context> io_ = std::make_shared<asio::io_context>();
    std::atomic<std::uint16_t> port_{0};
    restinio::running_server_handle_t<Traits> running_;
};

// A file goes out by the kernel's sendfile, which has no flag against SIGPIPE: a peer that resets
// its connection mid-file (a browser leaving a page) would end the whole process. The write's own
// error is handled where it fails, so the signal is ignored for the process.
void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace

Result<std::unique_ptr<Server>> Server::start(std::shared_ptr<const Router> router, ServerOptions options) {
    ignore_broken_pipes();
    auto server = std::make_unique<LibraryServer>(std::move(router), std::make_shared<ConnectionWatch>());
    if (auto opened = server->open(options); !opened) {
        return fail(std::move(opened.error().error).context(fmt::format("cannot serve on 127.0.0.1:{}", options.port)));
    }
    return server;
}

std::expected<std::unique_ptr<Server>, ListenFailure> Server::listen(ServerOptions options) {
    ignore_broken_pipes();
    auto server = std::make_unique<LibraryServer>(nullptr, std::make_shared<ConnectionWatch>());
    if (auto opened = server->open(options); !opened) return std::unexpected(std::move(opened.error()));
    return server;
}

}  // namespace mrv::http
