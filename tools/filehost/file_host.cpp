#include "file_host.hpp"

#include <poll.h>

#include <chrono>
#include <fstream>
#include <list>
#include <thread>

#include <fmt/format.h>
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <nlohmann/json.hpp>

namespace mrv::filehost {
namespace fs = std::filesystem;
using asio::ip::tcp;

namespace {

// A script may name a status outside this table; the default still gives the status line a reason
// text.
std::string_view reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 416: return "Range Not Satisfiable";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower() is undefined for negative values,
    // which a plain char may hold for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Request {
    std::string method, path, range, user_agent;
    bool close = false;
};

// One accepted connection, plain or over TLS.
class Connection {
public:
    // The constructor used decides the kind of connection: exactly one of plain_ and tls_ is set,
    // and the other methods choose their path by testing tls_.
    explicit Connection(tcp::socket socket) : plain_(std::make_unique<tcp::socket>(std::move(socket))) {}
    Connection(tcp::socket socket, asio::ssl::context& tls)
        : tls_(std::make_unique<asio::ssl::stream<tcp::socket>>(std::move(socket), tls)) {}

    tcp::socket& socket() { return tls_ ? tls_->next_layer() : *plain_; }
    // A plain connection has nothing to negotiate and counts as ready. For TLS this must succeed
    // before the first read or write.
    bool handshake() {
        if (!tls_) return true;
        asio::error_code ec;
        tls_->handshake(asio::ssl::stream_base::server, ec);
        return !ec;
    }
    // Bytes already read from the socket wait in the TLS layer (decrypted or not, or still in its
    // input BIO), where polling the socket does not see them.
    bool buffered() {
        if (!tls_) return false;
        SSL* ssl = tls_->native_handle();
        return SSL_pending(ssl) > 0 || SSL_has_pending(ssl) == 1 || BIO_ctrl_pending(SSL_get_rbio(ssl)) > 0;
    }
    std::size_t read_some(asio::mutable_buffer buffer, asio::error_code& ec) {
        return tls_ ? tls_->read_some(buffer, ec) : plain_->read_some(buffer, ec);
    }
    void write(asio::const_buffer buffer, asio::error_code& ec) {
        if (tls_) {
            asio::write(*tls_, buffer, ec);
        } else {
            asio::write(*plain_, buffer, ec);
        }
    }
    // The TLS shutdown goes first, because it still needs the open socket to send its closing
    // message. Errors are dropped, since the peer may already be gone.
    void close() {
        asio::error_code ec;
        if (tls_) tls_->shutdown(ec);
        socket().shutdown(tcp::socket::shutdown_both, ec);
        socket().close(ec);
    }

private:
    std::unique_ptr<tcp::socket> plain_;
    std::unique_ptr<asio::ssl::stream<tcp::socket>> tls_;
};

}  // namespace

// Fields left out of an entry take the defaults below. A wrong type, such as a string for
// delay_ms, throws inside the JSON library and comes back as a failure like a syntax error, so no
// half-read script is returned.
Result<Script> parse_script(std::string_view text) {
    Script script;
    try {
        const auto doc = nlohmann::json::parse(text);
        if (!doc.is_object()) return fail("a script is a JSON object of paths");
        for (const auto& [path, entry] : doc.items()) {
            PathScript p;
            if (entry.contains("statuses")) p.statuses = entry["statuses"].get<std::vector<int>>();
            p.delay_ms = entry.value("delay_ms", 0);
            p.ignore_range = entry.value("ignore_range", false);
            // value() returns the type of its default, so the typed zero keeps large cuts from
            // being read as an int.
            p.cut = entry.value("cut", std::uint64_t{0});
            p.no_length = entry.value("no_length", false);
            script[path] = std::move(p);
        }
    } catch (const nlohmann::json::exception& e) {
        return fail("bad script: {}", e.what());
    }
    return script;
}

// Lives on the heap and is shared by the accept thread and the connection threads through a raw
// pointer, so it must outlive them; the destructor of FileHost joins them before it is freed.
struct FileHost::Impl {
    fs::path root;
    // Nothing runs this context, because the sockets are used with blocking calls alone. It is
    // declared before the acceptor, which is built from it.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    // Set before the accept thread starts and left alone afterwards, so the threads read it
    // without the mutex. Empty means plain HTTP.
    std::optional<asio::ssl::context> tls;
    // Atomic because the waiting loops read it without taking the mutex.
    std::atomic<bool> stopping{false};
    std::thread accept_thread;

    mutable std::mutex mutex;  // guards everything below
    Script script;
    std::map<std::string, std::size_t> served;  // requests per path so far
    std::vector<LogEntry> entries;
    std::optional<std::ofstream> log_file;
    int in_flight = 0;
    int most = 0;
    // Threads stay in this list after their connection ends, until the destructor joins them.
    std::list<std::thread> connections;

    // Polls in slices of 50 ms instead of blocking for good, so that a thread waiting on an idle
    // socket notices `stopping`. False means that the host is stopping or that poll() failed; a
    // signal that interrupts the poll just leads to another round.
    bool wait_readable(int fd) {
        while (!stopping) {
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, 50);
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
        }
        return false;
    }

    // Sleeps in steps of 10 ms so that a long scripted delay does not hold up shutdown. The steady
    // clock keeps the length right if the system time changes.
    void sleep_ms(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void accept_loop() {
        while (!stopping) {
            if (!wait_readable(acceptor.native_handle())) break;
            asio::error_code ec;
            tcp::socket socket(io);
            acceptor.accept(socket, ec);
            // A failed accept concerns that one connection, so the loop goes on to wait for the
            // next.
            if (ec) continue;
            // The head and the body go in two writes: without this, a delayed ACK holds the body.
            socket.set_option(tcp::no_delay(true), ec);
            // The list is guarded because the destructor also takes it under the mutex. A new
            // thread may start at once; it needs the mutex first in answer() and waits there if it
            // is still held.
            std::lock_guard held(mutex);
            // The socket is moved into the thread, which builds the Connection and does the TLS
            // handshake itself, so a slow client does not keep others from being accepted.
            connections.emplace_back([this, s = std::move(socket)]() mutable {
                auto connection =
                    tls ? std::make_unique<Connection>(std::move(s), *tls) : std::make_unique<Connection>(std::move(s));
                serve(*connection);
            });
        }
    }

    // Reads one request head; false at the end of the connection.
    bool read_request(Connection& socket, std::string& buffer, Request& req) {
        std::size_t end;
        // The head may arrive in pieces, so the buffer is searched again after each read until the
        // blank line is found. `buffer` belongs to serve() and may already hold the next head from
        // an earlier read, in which case nothing is read here.
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            // Stops a head without an end from growing the buffer without limit: past 64 KiB the
            // connection is given up.
            if (buffer.size() > 65536) return false;
            // buffered() is asked first: bytes already inside the TLS layer would not wake the
            // poll, and the thread would wait for data it already has.
            if (!socket.buffered() && !wait_readable(socket.socket().native_handle())) return false;
            char chunk[4096];
            asio::error_code ec;
            const std::size_t n = socket.read_some(asio::buffer(chunk), ec);
            if (ec || n == 0) return false;
            buffer.append(chunk, n);
        }
        const std::string head = buffer.substr(0, end);
        // Removes the head and its four closing bytes, and keeps what follows for the next call.
        buffer.erase(0, end + 4);
        std::size_t line_end = head.find("\r\n");
        const std::string first = head.substr(0, line_end);
        const std::size_t sp1 = first.find(' ');
        const std::size_t sp2 = first.find(' ', sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
        // The same Request object is used for the whole connection, so it is reset here; otherwise
        // a Range header would carry over to the next request.
        req = {};
        req.method = first.substr(0, sp1);
        req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
        // The query is dropped, so "/a?x=1" finds the script entry, the count and the file of
        // "/a".
        if (const auto q = req.path.find('?'); q != std::string::npos) req.path.resize(q);
        std::size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
        while (at < head.size()) {
            std::size_t next = head.find("\r\n", at);
            if (next == std::string::npos) next = head.size();
            const std::string line = head.substr(at, next - at);
            at = next + 2;
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            // Header names are compared in lower case, as HTTP does not distinguish case in them.
            const std::string name = lower(line.substr(0, colon));
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            if (name == "range") req.range = value;
            if (name == "user-agent") req.user_agent = value;
            if (name == "connection" && lower(value) == "close") req.close = true;
        }
        return true;
    }

    // Keeps the entry in memory for log() and, when a log file is open, appends it as one JSON
    // line. The mutex keeps lines from different connections apart, and the flush lets a reader of
    // the file see the line at once.
    void record(const Request& req, int status, int flight) {
        std::lock_guard held(mutex);
        entries.push_back(LogEntry{req.method, req.path, req.range, req.user_agent, status, flight});
        if (log_file) {
            nlohmann::json j{{"method", req.method},         {"path", req.path}, {"range", req.range},
                             {"user_agent", req.user_agent}, {"status", status}, {"in_flight", flight},
                             {"most_in_flight", most}};
            *log_file << j.dump() << '\n';
            log_file->flush();
        }
    }

    // Writes the answer; false when the connection must close.
    bool answer(Connection& socket, const Request& req) {
        // The rule is copied, so the mutex is free during the delay and the file reading, and
        // set_script() cannot change a request halfway.
        PathScript rule;
        int status = 200;
        int flight = 0;
        {
            std::lock_guard held(mutex);
            auto it = script.find(req.path);
            // An entry for the exact path wins over "*", which serves for paths without their own.
            if (it == script.end()) it = script.find("*");
            if (it != script.end()) rule = it->second;
            // Requests are counted under their real path even when the "*" entry applies, so each
            // path walks through the statuses by itself. With statuses 503, 200 the first request
            // has n = 0 and gets 503, the second gets 200, and later ones stay at the last index
            // and get 200.
            const std::size_t n = served[req.path]++;
            if (!rule.statuses.empty()) status = rule.statuses[std::min(n, rule.statuses.size() - 1)];
            flight = ++in_flight;
            most = std::max(most, in_flight);
        }
        // Lowers the count on each way out of answer(), including the early return on shutdown. It
        // does so after the body is written, so a slow transfer counts as in flight throughout.
        struct Leave {
            Impl* self;
            ~Leave() {
                std::lock_guard held(self->mutex);
                --self->in_flight;
            }
        } leave{this};
        if (rule.delay_ms > 0) sleep_ms(rule.delay_ms);
        if (stopping) return false;

        std::string body;
        std::string extra;
        // The file is looked up just for a 200; a scripted status of another kind skips the disk
        // and gets its short text below.
        if (status == 200) {
            std::error_code ec;
            // relative_path() takes off the leading slash, because joining an absolute path to the
            // root would replace the root. Resolving ".." and links before the comparison makes
            // the check apply to the real location.
            const fs::path file = fs::weakly_canonical(root / fs::path(req.path).relative_path(), ec);
            // The slash at the end matters: without it a root of /data would also match
            // /data2/file. The root was made canonical in start(), so both sides have the same
            // form.
            const std::string root_text = root.string() + "/";
            if (ec || !file.string().starts_with(root_text) || !fs::is_regular_file(file, ec)) {
                status = 404;
            } else {
                const std::uint64_t size = fs::file_size(file, ec);
                std::uint64_t first = 0;
                std::uint64_t count = size;
                if (!req.range.empty() && !rule.ignore_range && req.range.starts_with("bytes=")) {
                    const std::string asked = req.range.substr(6);
                    const std::size_t dash = asked.find('-');
                    // Starts as the last byte of the file, which is what "bytes=5-" means; a given
                    // end is capped to it. For a file of 10 bytes, "bytes=5-20" gives first = 5,
                    // last = 9 and a count of 5.
                    std::uint64_t last = size ? size - 1 : 0;
                    bool ok = dash != std::string::npos && dash > 0;
                    try {
                        if (ok) first = std::stoull(asked.substr(0, dash));
                        if (ok && dash + 1 < asked.size())
                            last = std::min<std::uint64_t>(last, std::stoull(asked.substr(dash + 1)));
                    } catch (...) {
                        ok = false;
                    }
                    // An unreadable number, a start at or past the end, or an end before the start
                    // gives 416. An empty file has no byte to start at, so a range on it ends here
                    // as well.
                    if (!ok || first >= size || last < first) {
                        status = 416;
                        extra = fmt::format("Content-Range: bytes */{}\r\n", size);
                        count = 0;
                    } else {
                        status = 206;
                        count = last - first + 1;
                        extra = fmt::format("Content-Range: bytes {}-{}/{}\r\n", first, last, size);
                    }
                }
                if (status != 416) {
                    // Only the asked bytes are read: a range of a large file costs its length.
                    std::ifstream in(file, std::ios::binary);
                    in.seekg(static_cast<std::streamoff>(first));
                    body.resize(count);
                    in.read(body.data(), static_cast<std::streamsize>(count));
                    // Trims the body to what was really read, so that Content-Length matches the
                    // bytes held.
                    body.resize(static_cast<std::size_t>(in.gcount()));
                }
            }
        }
        if (status == 204) {
            body.clear();
        } else if (status != 200 && status != 206) {
            body = fmt::format("{} {}\n", status, reason(status));
        }
        // Logged before the answer is written, so a caller that has received its answer already
        // finds the request in the log.
        record(req, status, flight);
        // Without a length the body ends with the connection.
        const bool closing = req.close || rule.no_length;
        const std::string length = rule.no_length ? std::string() : fmt::format("Content-Length: {}\r\n", body.size());
        const std::string head = fmt::format(
            "HTTP/1.1 {} {}\r\n{}{}Content-Type: "
            "application/octet-stream\r\nConnection: {}\r\n\r\n",
            status, reason(status), length, extra, closing ? "close" : "keep-alive");
        // The announced length stays that of the whole body while fewer bytes are sent: with a
        // body of 100 and a cut of 30, the client is told 100 and gets 70. A cut as large as the
        // body or larger sends just the head.
        const std::uint64_t sent = rule.cut >= body.size() ? 0 : body.size() - rule.cut;
        asio::error_code ec;
        socket.write(asio::buffer(head), ec);
        // A HEAD request gets the same head as a GET, length included, but no body.
        if (!ec && req.method != "HEAD") socket.write(asio::buffer(body.data(), sent), ec);
        // After a cut the connection has to close, or the client would wait for the missing bytes
        // or take the next answer for them.
        return !ec && rule.cut == 0 && !closing;
    }

    // Runs on the connection's own thread and handles its requests one after another. A failed
    // handshake skips the loop but still closes the socket.
    void serve(Connection& socket) {
        std::string buffer;
        Request req;
        if (socket.handshake()) {
            while (!stopping && read_request(socket, buffer, req)) {
                if (!answer(socket, req)) break;
            }
        }
        socket.close();
    }
};

FileHost::FileHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The order matters. The flag ends the waits, and joining the accept thread first makes sure that
// no connection is added while the others are joined.
FileHost::~FileHost() {
    impl_->stopping = true;
    if (impl_->accept_thread.joinable()) impl_->accept_thread.join();
    std::list<std::thread> threads;
    {
        std::lock_guard held(impl_->mutex);
        // The threads are moved out so that they can be joined without the mutex: they take it in
        // answer() and record(), and joining them while holding it would deadlock.
        threads = std::move(impl_->connections);
    }
    for (auto& t : threads) t.join();
}

// Returns a host that is already listening, or a failure. The thread starts after the last step
// that can return an error, so a failed start has no thread to stop.
Result<std::unique_ptr<FileHost>> FileHost::start(fs::path root, Script script, std::uint16_t port,
                                                  std::optional<fs::path> log_file, std::optional<TlsFiles> tls) {
    auto impl = std::make_unique<Impl>();
    if (tls) {
        const TlsFiles& files = *tls;
        try {
            auto& context = impl->tls.emplace(asio::ssl::context::tls_server);
            context.use_certificate_chain_file(files.certificate.string());
            context.use_private_key_file(files.key.string(), asio::ssl::context::pem);
        } catch (const std::system_error& e) {
            return fail("the TLS certificate {} or key {}: {}", files.certificate.string(), files.key.string(),
                        e.what());
        }
    }
    std::error_code fec;
    impl->root = fs::weakly_canonical(fs::absolute(root), fec);
    impl->script = std::move(script);
    if (log_file) {
        impl->log_file.emplace(*log_file, std::ios::app);
        if (!*impl->log_file) return fail("cannot open the log {}", log_file->string());
    }
    asio::error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    impl->acceptor.open(endpoint.protocol(), ec);
    // Has to be set before bind(): it lets a host take a port again soon after an earlier one used
    // it. Each step runs just if the ones before it succeeded, so `ec` holds the first error.
    if (!ec) impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) impl->acceptor.bind(endpoint, ec);
    if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail("cannot listen on 127.0.0.1:{}: {}", port, ec.message());
    // Moving the unique_ptr into the FileHost does not move the Impl itself, so this pointer stays
    // valid for the thread.
    Impl* raw = impl.get();
    impl->accept_thread = std::thread([raw] { raw->accept_loop(); });
    return std::unique_ptr<FileHost>(new FileHost(std::move(impl)));
}

// Asks the socket for its port, so a host started with port 0 reports the one the system chose.
std::uint16_t FileHost::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string FileHost::address() const {
    return fmt::format("{}://127.0.0.1:{}/", impl_->tls ? "https" : "http", port());
}

// Returns a copy made under the mutex, so the caller can read it while connections go on adding
// entries.
std::vector<LogEntry> FileHost::log() const {
    std::lock_guard held(impl_->mutex);
    return impl_->entries;
}

int FileHost::most_in_flight() const {
    std::lock_guard held(impl_->mutex);
    return impl_->most;
}

int FileHost::in_flight() const {
    std::lock_guard held(impl_->mutex);
    return impl_->in_flight;
}

// The script and the counts change under one lock, so a request sees both old or both new, and
// each path begins again at its first status. The log and the highest in-flight count are kept.
void FileHost::set_script(Script script) {
    std::lock_guard held(impl_->mutex);
    impl_->script = std::move(script);
    impl_->served.clear();
}

}  // namespace mrv::filehost
