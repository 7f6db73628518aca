// The small route of the search's tests (the packaged IMOCA across the Bay of Biscay, 24 h) run
// once, built with the library's own flags: the program to count a step's instructions with
// callgrind, whose figure the test binary's quicker flags would spoil.
//
//   mrv_bench_route_small [THREADS]
//
// Prints the route's digest, stages, states kept and steps sailed; the digest and the counts
// must match those the search's digest test pins.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <tbb/global_control.h>

#include "fetch/sha256.hpp"
#include "search/route_digest.hpp"
#include "support/biscay_scene.hpp"

int main(int argc, char** argv) {
    using namespace mrv;
    std::optional<tbb::global_control> threads;
    if (argc > 1) threads.emplace(tbb::global_control::max_allowed_parallelism, std::strtoul(argv[1], nullptr, 10));
    const search::SearchResult& found = search::biscay::scene().found;
    fetch::Sha256 sha;
    search::feed_route(found, sha);
    std::printf("digest: route_small %s\n", sha.hex().c_str());
    std::printf(
        "stages %llu states_kept %llu steps_sailed %llu\n", static_cast<unsigned long long>(found.isochrones_computed),
        static_cast<unsigned long long>(found.states_kept), static_cast<unsigned long long>(found.candidates_sailed));
    return 0;
}
