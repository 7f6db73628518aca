#pragma once
// The sail and projection requests' server: a state built from a fixture data directory (two
// GFS cycles of uniform 15 kt west wind at 1°) with a small square island east of 45 N, 30 W,
// its router on loopback, the API's clock at 2026-09-10 13:00 UTC.
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/served_router.hpp"
#include "land_writer.hpp"
#include "support/http_client.hpp"

namespace mrv::api::test {

inline const Instant kSailNow = std::chrono::sys_days(std::chrono::year(2026) / 9 / 10) + std::chrono::hours(13);
inline constexpr std::string_view kIsland = "an island east of the start";
// The island: 28.5 W to 28 W, 44 N to 46 N.
inline constexpr double kIslandWest = -28.5;

class SailServed : public ServedRouter {
public:
    SailServed() : ServedRouter(kSailNow, {}, add_island) {}

    test_support::Answer post(const std::string& path, const std::string& body) const {
        return test_support::fetch(
            port(), test_support::Call{
                        .method = "POST", .path = path, .headers = {"Content-Type: application/json"}, .body = body});
    }
    // The error message of a refused request, or the status and body when it was not refused.
    std::string refusal(const std::string& path, const std::string& body, long status = 400) const {
        const auto a = post(path, body);
        if (a.status != status) return std::to_string(a.status) + " " + a.body;
        return nlohmann::json::parse(a.body).value("error", a.body);
    }
    nlohmann::ordered_json answer(const std::string& path, const std::string& body) const {
        const auto a = post(path, body);
        EXPECT_EQ(a.status, 200) << body << " -> " << a.body;
        if (a.status != 200) return nlohmann::ordered_json::object();
        return nlohmann::ordered_json::parse(a.body);
    }

private:
    static void add_island(ApiConfig& config) {
        land_writer::LandShapes shapes;
        shapes.source = std::string(kIsland);
        shapes.add_box(kIslandWest, 44, -28, 46);
        const fs::path index = config.data_dir / "land" / "land-f.bin";
        if (auto w = land_writer::write_index(shapes, index.string()); !w) ADD_FAILURE() << w.error().chain();
        config.land = "f";
    }
};

}  // namespace mrv::api::test
