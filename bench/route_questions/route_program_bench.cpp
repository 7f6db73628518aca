// POST /api/route/{id}/program with its defaults (15 points over 24 hours) on the route_api
// scene's held transatlantic route, through HTTP on loopback: the fit and both sailings.
//   mrv_bench_route_program [runs]   (20 by default)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/allocator.hpp"
#include "bench/figures.hpp"
#include "bench/route_questions/question_scene.hpp"

using namespace mrv::bench;

int main(int argc, char** argv) {
    mrv::tune_allocator();  // as the program's start-up does
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    auto scene = serve_question_scene(std::filesystem::canonical("/proc/self/exe"));
    if (!scene) return 1;
    const std::uint16_t port = scene->api.server.port();
    const std::string path = "/api/route/" + scene->route_id + "/program";

    Posted last;
    const std::vector<double> ms = time_ms(runs, [&] {
        last = post_json(port, path, "{}");
        return last.status == 200;
    });
    if (ms.empty()) return 1;
    const auto p = nlohmann::ordered_json::parse(last.body);
    std::printf("program: %zu orders, tolerance %s, fits %s, behind %s NM, apart %s NM\n", p["points"].size(),
                p["tolerance"].dump().c_str(), p["fits"].dump().c_str(), p["behind"].dump().c_str(),
                p["apart"].dump().c_str());
    print_figure("program_ms", Spread::of(ms), "ms", 1);
    return 0;
}
