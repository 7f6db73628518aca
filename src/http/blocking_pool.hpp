#pragma once
// The pool for heavy work (route searches, decoding, file walks), apart from the server's
// threads so that they never wait. Threads are started as work arrives, up to a limit; past it,
// work waits in order for a free thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mrv::http {

class BlockingPool {
public:
    explicit BlockingPool(std::size_t max_threads);
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;
    // Runs the work already posted, then joins the threads.
    ~BlockingPool();

    // Runs `work` on a pool thread. Work must not throw; it may own a Reply and answer from there:
    //     blocking_pool().post([reply = std::move(reply)]() mutable { reply(heavy_answer()); });
    void post(std::move_only_function<void()> work);

private:
    void run();

    const std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::move_only_function<void()>> queue_;
    std::vector<std::jthread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

// The process's blocking pool (64 threads at most), started on first use.
BlockingPool& blocking_pool();

}  // namespace mrv::http
