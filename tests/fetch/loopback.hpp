#pragma once
// Loopback file hosts for the download tests, and running a download task to its end.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fetch/mirror.hpp"
#include "fetch/transfer_loop.hpp"
#include "file_host.hpp"

namespace mrv::fetch::testing_support {

// Keeps any proxy of the environment away from 127.0.0.1.
inline void no_proxy_for_loopback() {
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
}

inline std::unique_ptr<filehost::FileHost> start_host(const std::filesystem::path& root, filehost::Script script = {}) {
    no_proxy_for_loopback();
    auto host = filehost::FileHost::start(root, std::move(script));
    if (!host) {
        ADD_FAILURE() << host.error().chain();
        return nullptr;
    }
    return std::move(*host);
}

inline Mirror local_mirror(const filehost::FileHost& host) { return Mirror{"local", host.address()}; }

template <class T>
T run_task(Task<T> task) {
    TransferLoop loop;
    return loop.run(std::move(task));
}

inline filehost::Script statuses(const std::string& path, std::vector<int> s) {
    filehost::Script script;
    script[path].statuses = std::move(s);
    return script;
}

}  // namespace mrv::fetch::testing_support
