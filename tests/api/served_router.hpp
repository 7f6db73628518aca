#pragma once
// The program's router over a fresh state, served on a free loopback port: a temporary data
// directory written with the fixture writer, a state built from it with the API's clock starting
// at a given instant, and the router built over that state.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "api/build_router.hpp"
#include "api/build_state.hpp"
#include "fixture_races.hpp"
#include "fixture_writer.hpp"
#include "state_fixture.hpp"
#include "support/test_server.hpp"

namespace mrv::api::test {

struct ServedOptions {
    bool runs = true;  // the fixture's two GFS cycles of uniform west wind at 1°
    bool races = false;  // the fixture's race list and its legs
    bool game_watch = false;  // the game log written under data/game-watch
};

class ServedRouter {
public:
    // `prepare` gives the last touches before the state is built: the configuration, more files in
    // its data directory.
    explicit ServedRouter(Instant now, const ServedOptions& options = {},
                          const std::function<void(ApiConfig&)>& prepare = {}) {
        if (options.runs) {
            if (auto w = fixture::write_runs(data(), now); !w) ADD_FAILURE() << w.error().chain();
        }
        if (options.races) {
            if (auto w = fixture::write_races(data(), now); !w) ADD_FAILURE() << w.error().chain();
        }
        ApiConfig config = base_config(root());
        config.game_watch = options.game_watch;
        if (prepare) prepare(config);
        auto built = build_state(config, feed::UtcClock::starting_at(now));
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
        router_ = std::make_shared<const http::Router>(std::move(*router));
        server_ = std::make_unique<test_support::TestServer>(router_);
    }

    const fs::path& root() const { return dir_.path(); }
    fs::path data() const { return root() / "data"; }
    std::uint16_t port() const { return server_ ? server_->port() : 0; }
    const std::shared_ptr<ApiState>& state() const { return state_; }
    // The router the server answers with, for requests asked in process.
    const http::Router& router() const { return *router_; }

private:
    testing_support::TempDir dir_;
    std::shared_ptr<ApiState> state_;
    std::shared_ptr<const http::Router> router_;
    std::unique_ptr<test_support::TestServer> server_;
};

}  // namespace mrv::api::test
