// sail_piece per call, as the front expansion calls it: a packaged boat with every option and
// stamina on, its dense tables (and, for comparison, its polar), states spread over the winds
// a search meets, each sailing its candidates one after another (TWA orders of whole degrees
// on either tack, then its heading) with the automatic sail. A warmed call must not allocate: that is counted too.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/figures.hpp"
#include "bench/support/allocation_count.hpp"
#include "boat/rules.hpp"
#include "search/boat_setup.hpp"
#include "search/maneuver_costs.hpp"
#include "search/sail_piece.hpp"

namespace {

using namespace mrv;
using search::OrderKind;

struct Call {
    search::StepContext context;
    OrderKind kind;
    double value;
};

boat::BoatPtr packaged_boat() {
    auto rules = boat::load_rules(std::string(MRV_SOURCE_DIR) + "/rules", std::nullopt);
    if (!rules) {
        std::fprintf(stderr, "rules: %s\n", rules.error().chain().c_str());
        std::exit(1);
    }
    boat::BoatPtr b = boat::boat_by_id(*rules, "imoca");
    if (!b) {
        std::fprintf(stderr, "no imoca in the packaged rules\n");
        std::exit(1);
    }
    return b;
}

// Light, heavy, reach, foil, hull, winch, autosail, furler; the stamina flag.
constexpr boat::Options kOptions = 0xff;
constexpr search::BoatFlags kFlags{.stamina = true};

const search::BoatSetup& setup(bool tables) {
    static const boat::BoatPtr b = packaged_boat();
    static const search::BoatSetup with = search::BoatSetup::make(b, kOptions, kFlags, true);
    static const search::BoatSetup without = search::BoatSetup::make(b, kOptions, kFlags, false);
    return tables ? with : without;
}

// 4 096 calls with a fixed seed, in the order a search makes them: 64 states (winds of 2 to
// 35 kt from anywhere, either tack, some with a penalty running), each sailing 64 candidates
// (TWAs of whole degrees from 30 to 170 on both tacks, then its heading).
std::vector<Call> calls(const search::BoatSetup& s) {
    std::mt19937_64 rng(20'260'910);
    std::uniform_real_distribution<double> twd(0, 360), tws(2, 35), lat(-60, 60), stamina(0, 100);
    std::uniform_int_distribution<int> twa(30, 170), sail(1, 7), pick(0, 3);
    std::vector<Call> out;
    for (int state = 0; state < 64; ++state) {
        search::FrontPoint p;
        p.time = 1.8e9;
        p.lat = lat(rng);
        p.lon = 0;
        p.twa = twa(rng) * (pick(rng) < 2 ? 1 : -1);
        p.tack = p.twa > 0;
        p.sail = static_cast<std::uint8_t>(sail(rng));
        p.stamina = stamina(rng);
        p.penalty_left = pick(rng) == 0 ? 120 : 0;
        p.penalty_ratio = p.penalty_left > 0 ? 0.7 : 1;
        p.heading = twd(rng);
        const search::StepContext c = search::maneuver_costs(s, p, twd(rng), tws(rng));
        for (int k = 0; k < 63; ++k) {
            const double v = 30.0 + 140.0 * (k / 2) / 31.0;
            out.push_back({c, OrderKind::twa, std::round(k % 2 == 0 ? v : -v)});
        }
        out.push_back({c, OrderKind::heading, std::round(p.heading)});
    }
    return out;
}

void BM_SailPiece(benchmark::State& state) {
    const search::BoatSetup& s = setup(state.range(0) != 0);
    const std::vector<Call> list = calls(s);
    std::size_t i = 0;
    for (auto _ : state) {
        const Call& c = list[i];
        i = (i + 1) & (list.size() - 1);
        search::StepResult r = search::sail_piece(s, c.context, c.kind, c.value, search::kSailModeAuto, 600);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(BM_SailPiece)->Arg(1)->Arg(0)->Repetitions(3);

// Allocations made by a second pass over the calls.
std::uint64_t warm_allocations() {
    const search::BoatSetup& s = setup(true);
    const std::vector<Call> list = calls(s);
    std::uint64_t during = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const std::uint64_t before = mrv::bench::allocations();
        for (const Call& c : list) {
            search::StepResult r = search::sail_piece(s, c.context, c.kind, c.value, search::kSailModeAuto, 600);
            benchmark::DoNotOptimize(r);
        }
        during = mrv::bench::allocations() - before;
    }
    return during;
}

}  // namespace

int main(int argc, char** argv) {
    // Nanoseconds per call over the repetitions, by argument.
    mrv::bench::ItemReporter reporter;
    mrv::bench::run_benchmarks(argc, argv, reporter);
    reporter.print({{"1", "sail_piece_ns"}, {"0", "sail_piece_polar_ns"}});
    mrv::bench::print_figure("sail_piece_warm_allocations", static_cast<double>(warm_allocations()), "count", 0);
    return 0;
}
