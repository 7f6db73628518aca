#pragma once
// How much of a request's body the server keeps. Every route reads at most kBodyLimit bytes; the
// save route alone takes up to kSaveBodyLimit, and only from the program's own page: the choice is
// made from the request's head, before its body arrives, so that a body a foreign page sends is
// never held beyond the common limit. Bytes past what is kept are read and dropped; the one byte
// kept past the route's limit is how its reader knows to refuse the body (413).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "http/server.hpp"

namespace mrv::http {

inline constexpr std::size_t kSaveBodyLimit = 536'870'912;
inline constexpr std::string_view kSavePath = "/api/app/save";

// What the choice reads of a request's head.
struct RequestHead {
    bool post = false;
    std::string_view target;  // the request line's target, query included
    std::vector<std::string_view> hosts;  // every Host field
    std::vector<std::string_view> origins;  // every Origin field
};

// The most body bytes kept for a request: one past its route's limit.
std::size_t body_bytes_kept(const RequestHead& head);

// The ports this process serves the API on, which a save's Host and Origin must name. A server
// adds its port once bound and takes it away when it stops.
void add_served_port(std::uint16_t port);
void remove_served_port(std::uint16_t port);

}  // namespace mrv::http
