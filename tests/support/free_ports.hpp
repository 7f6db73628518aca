#pragma once
// Loopback ports that nothing on the machine holds, asked of the system at run time: a test that
// starts a program on a wanted port (and sometimes the ones after it) takes them from here, never
// from a fixed number another program may be listening on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace mrv::test_support {

namespace free_ports_detail {

// A socket bound to 127.0.0.1:port (0: any free port), or -1.
inline int bound_socket(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace free_ports_detail

// The first of `count` consecutive ports that are all free now. They are drawn at random from
// below the system's ephemeral range: a port the system hands out (to another test's bind to 0, or
// to any outgoing connection) can then never be the one after ours between asking and using.
inline std::uint16_t free_ports(int count = 1) {
    using free_ports_detail::bound_socket;
    int ephemeral_low = 32768;
    if (std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range"); range) range >> ephemeral_low;
    const int low = 10000;
    const int high = std::max(low + count, ephemeral_low) - count;
    std::mt19937 draw{std::random_device{}()};
    std::uniform_int_distribution<int> pick(low, high);
    for (int attempt = 0; attempt < 500; ++attempt) {
        const int first = pick(draw);
        std::vector<int> held;
        bool all = true;
        for (int k = 0; all && k < count; ++k) {
            held.push_back(bound_socket(static_cast<std::uint16_t>(first + k)));
            all = held.back() >= 0;
        }
        for (int fd : held) {
            if (fd >= 0) ::close(fd);
        }
        if (all) return static_cast<std::uint16_t>(first);
    }
    ADD_FAILURE() << "no run of " << count << " free loopback ports";
    return 0;
}

}  // namespace mrv::test_support
