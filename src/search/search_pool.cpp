/*
 * Runs each search's work inside one oneTBB arena, made on first use from the stored shape. The
 * process-wide mutex guards the shape and the arena pointer but is released before the work runs,
 * so searches can compute side by side. Setting a shape deletes the current arena, so it has to
 * happen while no search is using it.
 */
#include "search/search_pool.hpp"

#include <memory>
#include <mutex>
#include <utility>

#include <tbb/info.h>
#include <tbb/task_arena.h>
#include <tbb/task_scheduler_observer.h>

#include "base/log.hpp"
#include "base/named_lock.hpp"
#include "base/thread_priority.hpp"

namespace mrv::search {
namespace {

// Lowers each worker thread once, on its first entry; the threads that bring their own work
// (the blocking pool's) keep their priority.
class LoweringObserver final : public tbb::task_scheduler_observer {
public:
    LoweringObserver(tbb::task_arena& arena, int niceness) : tbb::task_scheduler_observer(arena), niceness_(niceness) {
        observe(true);
    }
    LoweringObserver(const LoweringObserver&) = delete;
    LoweringObserver& operator=(const LoweringObserver&) = delete;
    ~LoweringObserver() override { observe(false); }

    void on_scheduler_entry(bool is_worker) override {
        // The flag belongs to the thread, not the observer, so entering again, even in an arena
        // made later with another niceness, changes nothing. It is set before the attempt, so a
        // failed lowering is not retried.
        thread_local bool lowered = false;
        if (!is_worker || lowered) return;
        lowered = true;
        if (auto r = lower_thread_priority(niceness_); !r) {
            static std::once_flag told;
            std::call_once(told, [&] {
                logger("mrv_search::pool")->warn("search threads keep the server's priority error={}", r.error());
            });
        }
    }

private:
    int niceness_;
};

struct Pool {
    // With leave_a_processor, 8 processors give 7 threads, while 2 still give 2.
    explicit Pool(const SearchPoolShape& shape)
        : arena(shape.leave_a_processor && tbb::info::default_concurrency() > 2 ? tbb::info::default_concurrency() - 1
                                                                                : tbb::info::default_concurrency()) {
        arena.initialize();
        if (shape.worker_niceness > 0) lowering = std::make_unique<LoweringObserver>(arena, shape.worker_niceness);
    }
    tbb::task_arena arena;
    // Declared after the arena so that it is destroyed first: its destructor stops observing while
    // the arena still exists.
    std::unique_ptr<LoweringObserver> lowering;
};

struct Process {
    NamedMutex mutex{"search pool lock"};
    SearchPoolShape shape;
    // Made by the first search and never destroyed: at exit, oneTBB's own teardown may come first.
    Pool* pool = nullptr;
};

Process& process() {
    static Process p;
    return p;
}

Pool* pool() {
    Process& p = process();
    const auto lock = p.mutex.lock();
    if (!p.shape.arena) return nullptr;
    if (p.pool == nullptr) p.pool = new Pool(p.shape);
    return p.pool;
}

}  // namespace

void shape_search_pool(SearchPoolShape shape) {
    Process& p = process();
    const auto lock = p.mutex.lock();
    p.shape = shape;
    delete std::exchange(p.pool, nullptr);
}

void on_search_pool(const std::function<void()>& work) {
    Pool* p = pool();
    if (p == nullptr) return work();
    p->arena.execute([&] { tbb::this_task_arena::isolate(work); });
}

}  // namespace mrv::search
