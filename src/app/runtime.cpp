/*
 * Runs one io_context on several threads, held open by a work guard until destruction.
 */
#include "app/runtime.hpp"

namespace mrv::app {

Runtime::Runtime(std::size_t threads) : work_(asio::make_work_guard(io_)) {
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() {
    work_.reset();
    // The jthreads join after this body; without stop() that join could wait on pending work.
    io_.stop();
}

}  // namespace mrv::app
