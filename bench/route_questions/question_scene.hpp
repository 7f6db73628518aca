#pragma once
// The route_api scene with its transatlantic route routed once and held, for timing the
// questions the page asks of a held route over loopback.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/route_api/api_scene.hpp"

namespace mrv::bench {

struct QuestionScene {
    ApiScene api;
    std::string route_id;  // the held transatlantic route
};

// Serves the scene and routes; none after telling what failed on stderr.
std::optional<QuestionScene> serve_question_scene(const std::filesystem::path& self);

struct Posted {
    long status = 0;
    std::string body;
};

// POST of a JSON body to the scene's server; a status other than 200 is told on stderr.
Posted post_json(std::uint16_t port, const std::string& path, const std::string& body);

// The milliseconds each of `runs` calls takes; empty as soon as a call fails.
template <class F>
std::vector<double> time_ms(int runs, F&& call) {
    std::vector<double> out;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!call()) return {};
        out.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return out;
}

}  // namespace mrv::bench
