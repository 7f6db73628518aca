#pragma once
// The sail and projection requests' server: a state built from a fixture data directory (two
// GFS cycles of uniform 15 kt west wind at 1°) with a small square island east of 45 N, 30 W,
// its router on loopback, the API's clock at 2026-09-10 13:00 UTC.
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/build_router.hpp"
#include "api/build_state.hpp"
#include "api/http_client.hpp"
#include "api/test_server.hpp"
#include "fixture_writer.hpp"
#include "land_writer.hpp"
#include "state_fixture.hpp"

namespace mrv::api::test {

inline const Instant kSailNow = std::chrono::sys_days(std::chrono::year(2026) / 9 / 10) + std::chrono::hours(13);
inline constexpr std::string_view kIsland = "an island east of the start";
// The island: 28.5 W to 28 W, 44 N to 46 N.
inline constexpr double kIslandWest = -28.5;

class SailServed {
public:
    SailServed() {
        const fs::path data = dir_.path() / "data";
        if (auto w = fixture::write_runs(data, kSailNow); !w) ADD_FAILURE() << w.error().chain();
        land_writer::LandShapes shapes;
        shapes.source = std::string(kIsland);
        shapes.add_box(kIslandWest, 44, -28, 46);
        if (auto w = land_writer::write_index(shapes, (data / "land" / "land-f.bin").string()); !w) {
            ADD_FAILURE() << w.error().chain();
        }
        ApiConfig config = base_config(dir_.path());
        config.land = "f";
        auto built = build_state(config, UtcClock::starting_at(kSailNow));
        if (!built) {
            ADD_FAILURE() << built.error().chain();
            return;
        }
        state_ = built->state;
        auto router = build_router(state_, std::nullopt);
        if (!router) {
            ADD_FAILURE() << router.error().chain();
            return;
        }
        server_ = std::make_unique<testing_support::TestServer>(std::move(*router));
    }

    std::uint16_t port() const { return server_ ? server_->port() : 0; }

    testing_support::Answer post(const std::string& path, const std::string& body) const {
        return testing_support::fetch(
            port(), testing_support::Call{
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
    TempDir dir_;
    std::shared_ptr<ApiState> state_;
    std::unique_ptr<testing_support::TestServer> server_;
};

}  // namespace mrv::api::test
