/*
 * Talks to a local server by two routes. Connection::fetch configures a libcurl handle, and while
 * the transfer runs the two callbacks fill the Answer that it returns; the free fetch and get wrap
 * it with a handle used once. The raw functions share connect_loopback and send_all and put the
 * given bytes on the wire unchanged. A refused connection shows as status 0 on the first route and
 * as an exception on the second.
 */
#include "support/http_client.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mrv::test_support {

namespace {
std::string lower(std::string s) {
    // Taken as unsigned char because std::tolower is undefined for negative values.
    std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && s[start] == ' ') ++start;
    return s.substr(start);
}

// libcurl may deliver a body in several pieces, so each is appended. Returning anything but the
// full byte count would abort the transfer.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<Answer*>(user)->body.append(data, size * count);
    return size * count;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* answer = static_cast<Answer*>(user);
    const std::string line(data, size * count);
    if (line.starts_with("HTTP/")) {
        answer->headers.clear();  // a new answer (after 100 Continue)
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
        // Split at the first colon only, so a value such as "localhost:80" stays whole. Repeated
        // headers are kept in order of arrival, and the blank line that ends the headers has no
        // colon and is skipped.
        answer->headers.emplace_back(lower(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return size * count;
}
}  // namespace

std::optional<std::string> Answer::header(std::string name) const {
    name = lower(std::move(name));
    for (const auto& [n, v] : headers) {
        if (n == name) return v;
    }
    return std::nullopt;
}

Connection::Connection(std::uint16_t port) : port_(port), curl_(curl_easy_init()) {
    if (!curl_) throw std::runtime_error("curl_easy_init");
}

Connection::~Connection() { curl_easy_cleanup(curl_); }

Answer Connection::fetch(const Call& call) {
    Answer answer;
    CURL* curl = curl_;
    // The options of the call before go; the open connection stays.
    curl_easy_reset(curl);
    const std::string url = "http://127.0.0.1:" + std::to_string(port_) + call.path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps a proxy set in the environment from taking loopback calls.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
    // Changing the method word alone would leave curl waiting for a body that a HEAD answer never
    // carries.
    if (call.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (call.path_as_is) curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    if (call.decoded) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_slist* list = nullptr;
    for (const auto& h : call.headers) list = curl_slist_append(list, h.c_str());
    // No "Expect: 100-continue" pause before large bodies.
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    if (call.body) {
        // curl keeps this pointer without copying, so call.body must outlive the transfer. The
        // explicit size lets a body hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body->size()));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    // On failure the status stays 0, though headers and body may hold whatever arrived before it.
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    }
    // The handle refers to the list during the transfer, so it can be freed only now.
    curl_slist_free_all(list);
    return answer;
}

Answer fetch(std::uint16_t port, const Call& call) { return Connection(port).fetch(call); }

Answer get(std::uint16_t port, std::string path, std::vector<std::string> headers) {
    Call call;
    call.path = std::move(path);
    call.headers = std::move(headers);
    return fetch(port, call);
}

namespace {
// The caller owns the returned socket and must close it.
int connect_loopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("connect");
    }
    return fd;
}

void send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error instead of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
}
}  // namespace

void send_then_close(std::uint16_t port, const std::string& bytes, std::future<void> handled) {
    const int fd = connect_loopback(port);
    send_all(fd, bytes);
    // Waits with no time limit, so a promise that is never fulfilled hangs the test.
    handled.wait();
    ::close(fd);
}

std::string raw_exchange(std::uint16_t port, const std::string& bytes) {
    const int fd = connect_loopback(port);
    send_all(fd, bytes);
    std::string read;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        read.append(buffer, static_cast<std::size_t>(n));
        // One whole answer: its headers, then Content-Length bytes.
        const auto end = read.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        const std::string head = lower(read.substr(0, end));
        const auto at = head.find("content-length:");
        // 15 is the length of "content-length:". Without that header the answer counts as whole
        // once its headers end.
        const std::size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 15));
        // The 4 is the blank line's "\r\n\r\n": with end at 60 and a length of 5, reading stops at
        // 69 bytes.
        if (read.size() >= end + 4 + length) break;
    }
    ::close(fd);
    return read;
}

}  // namespace mrv::test_support
