#pragma once
// Where the searches compute: one arena of oneTBB's threads shared by every route of the
// process, so that routes running at once never hold more processors than it has. Its worker
// threads run below the server's threads: a request that arrives while routes run takes a
// processor from a worker at once instead of waiting for its turn.
#include <functional>

namespace mrv::search {

struct SearchPoolShape {
    // false: each search runs in its caller's own arena, as oneTBB gives it (for comparisons).
    bool arena = true;
    // The niceness a worker thread takes when it first works in the arena; 0 leaves it as it is.
    // Workers are oneTBB's for the whole process and keep it when they work elsewhere: every
    // other use of them is data-parallel work too. Not lowered by default: a lowered worker also
    // yields to every other program, and a route beside a busy browser then crawls.
    int worker_niceness = 0;
    // On more than two processors, the arena holds one thread fewer than there are processors.
    bool leave_a_processor = false;
};

// The shape of the arena made by the next search; set before any search runs (benchmarks
// compare shapes, one a process).
void shape_search_pool(SearchPoolShape shape);

// Runs `work` in the search's arena, isolated from the other searches' tasks there: a thread
// waiting for its own search's tasks never runs another's meanwhile.
void on_search_pool(const std::function<void()>& work);

}  // namespace mrv::search
