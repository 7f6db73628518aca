#pragma once
// The program's asynchronous runtime: one Asio context run by a few worker threads, for the
// port probe and the periodic tasks. It lives as long as the process.
#include <cstddef>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

namespace mrv::app {

class Runtime {
public:
    explicit Runtime(std::size_t threads = 2);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::io_context& context() { return io_; }

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::vector<std::jthread> workers_;
};

}  // namespace mrv::app
