#include "http/body_gate.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <optional>

#include "base/ascii_case.hpp"

namespace mrv::http {
namespace {

std::mutex ports_mutex;
std::vector<std::uint16_t>& served_ports() {
    static std::vector<std::uint16_t> ports;
    return ports;
}

bool is_served(std::uint16_t port) {
    const std::lock_guard lock(ports_mutex);
    return std::ranges::find(served_ports(), port) != served_ports().end();
}

// The port of "127.0.0.1:PORT" or "localhost:PORT" (host names without regard to case).
std::optional<std::uint16_t> loopback_port(std::string_view authority) {
    for (const std::string_view name : {std::string_view("127.0.0.1:"), std::string_view("localhost:")}) {
        if (authority.size() <= name.size() || !ascii_iequals(authority.substr(0, name.size()), name)) continue;
        const std::string_view digits = authority.substr(name.size());
        std::uint16_t port = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '+') return std::nullopt;
        return port;
    }
    return std::nullopt;
}

bool is_save_route(std::string_view target) {
    if (!target.starts_with(kSavePath)) return false;
    const std::string_view rest = target.substr(kSavePath.size());
    return rest.empty() || rest.front() == '?';
}

// The page's own save: one Host naming a port this process serves, and no Origin or the page's
// own on that port. Browsers send an Origin with every cross-site POST, so a foreign page never
// passes.
bool is_own_save(const RequestHead& head) {
    if (!head.post || !is_save_route(head.target) || head.hosts.size() != 1 || head.origins.size() > 1) return false;
    const auto port = loopback_port(head.hosts.front());
    if (!port || !is_served(*port)) return false;
    if (head.origins.empty()) return true;
    constexpr std::string_view scheme = "http://";
    const std::string_view origin = head.origins.front();
    return origin.starts_with(scheme) && loopback_port(origin.substr(scheme.size())) == port;
}

}  // namespace

std::size_t body_bytes_kept(const RequestHead& head) { return (is_own_save(head) ? kSaveBodyLimit : kBodyLimit) + 1; }

void add_served_port(std::uint16_t port) {
    const std::lock_guard lock(ports_mutex);
    served_ports().push_back(port);
}

void remove_served_port(std::uint16_t port) {
    const std::lock_guard lock(ports_mutex);
    auto& ports = served_ports();
    if (const auto it = std::ranges::find(ports, port); it != ports.end()) ports.erase(it);
}

}  // namespace mrv::http
