/*
 * Sets up the surroundings of a fetch pass, runs the pass and reads its outcome back. pass_world
 * comes first, since the other helpers work on the state, loop configuration and catalogue it
 * returns. Input is then prepared in one of two ways: catalogue_wind fills the local archive and
 * catalogue directly, while write_tree fills a folder that mirror_host serves. run_pass blocks
 * until the pass has ended, after which the stored runs and the status entries are read under the
 * state's own locks.
 */
#pragma once
// What the fetch pass tests share: an API state with fetching on over a temporary data
// directory and a clock at a fixed instant, GFS messages catalogued straight into it, tiny runs
// for the wind store, a loopback mirror host, and running a pass to its end.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/build_state.hpp"
#include "api/state_fixture.hpp"
#include "feed/fetch_pass.hpp"
#include "feed/model_client.hpp"
#include "fetch/archive.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/transfer_loop.hpp"
#include "file_host.hpp"
#include "mirror_tree.hpp"
#include "wind/run.hpp"

namespace mrv::api::test {

// Dereferences the parse result unchecked, like cycle_of below, so both take only text known to be
// valid.
inline Instant at(const char* text) { return *parse_rfc3339(text); }
inline fetch::Cycle cycle_of(const char* text) { return *fetch::parse_cycle(text); }

// If the state could not be built, pass_world returns this with null pointers and a recorded
// failure, so a test should check `state` before using it.
struct PassWorld {
    std::shared_ptr<feed::FeedState> state;
    feed::FetchLoopConfig loop;
    std::unique_ptr<fetch::Catalogue> catalogue;  // the loop's own connection
    std::shared_ptr<ApiState> api;  // the whole state: its cache of other models' runs
};

// Fetching on for `models` (gfs first), no land, 4 workers, the clock started at `now`.
inline PassWorld pass_world(const fs::path& root, const char* now, std::vector<std::string> models = {"gfs"},
                            std::string gfs_leads = "0-60/1", std::uint64_t runs = 2,
                            const std::string& mirror = "http://127.0.0.1:9/") {
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ApiConfig config = base_config(root);
    config.fetch = true;
    config.models = std::move(models);
    config.gfs_leads = std::move(gfs_leads);
    config.runs = runs;
    config.gfs_mirrors = {mirror};
    // The other models get the same mirror as GFS, so that enabling one of them in a test does not
    // send requests to its public host.
    for (const std::string id : {"ecmwf-ifs", "ecmwf-aifs", "aigfs", "gdps", "icon-eu"}) {
        config.mirror_overrides[id] = mirror;
    }
    // The clock starts at the given instant, so which cycles are due depends on the test's
    // argument and not on the day it runs.
    auto built = build_state(config, feed::UtcClock::starting_at(at(now)));
    if (!built) {
        ADD_FAILURE() << built.error().chain();
        return {};
    }
    auto catalogue = fetch::Catalogue::open(fetch::catalogue_path(config.data_dir));
    if (!catalogue) ADD_FAILURE() << catalogue.error().chain();
    return PassWorld{api::feed_of(built->state), *built->fetch_loop,
                     std::make_unique<fetch::Catalogue>(std::move(*catalogue)), built->state};
}

// The model's fields at each lead (for gfs UGRD, VGRD and, when `msl`, PRMSL only), on the
// fixture's tiny grid, written into the archive and catalogued.
inline void catalogue_wind(const feed::FeedState& state, fetch::Catalogue& catalogue, const fetch::Model& model,
                           fetch::Cycle cycle, const std::vector<std::uint32_t>& leads, bool msl = true) {
    for (const std::uint32_t lead : leads) {
        for (const fetch::ModelVariable& v : model.variables) {
            const std::string_view key = v.key;
            // Keeps the two wind components, and the pressure only when `msl` is set. For GFS, two
            // leads give 6 messages with pressure and 4 without.
            if (key != "ugrd10" && key != "vgrd10" && (key != "prmsl" || !msl)) continue;
            const auto variable = *fetch::variable_by_key(key);
            const fetch::FileKey file{&model, std::string(model.products.front()), cycle, lead};
            auto bytes = fixture_mirror::field_message(v, cycle, lead, {});
            ASSERT_TRUE(bytes) << bytes.error().chain();
            const fs::path path = fetch::archive_path(state.data_dir, file) / (std::string(variable.alias) + ".grb2");
            // The file is written before its row is inserted, so a row never points at a file that
            // is not there yet.
            ASSERT_TRUE(fetch::write_archive_file(path, *bytes));
            // The path is stored relative to the data directory, and the size is that of the bytes
            // just written.
            fetch::MessageRow row{std::string(model.id),
                                  file.product,
                                  cycle,
                                  lead,
                                  std::string(variable.grib_name),
                                  std::string(variable.level),
                                  fetch::relative_path_text(state.data_dir, path),
                                  bytes->size(),
                                  "local",
                                  1,
                                  0,
                                  std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())};
            ASSERT_TRUE(catalogue.insert(row));
        }
    }
}

// A run of the cycle with these leads on a 2 x 1 grid.
inline wind::Run tiny_run(fetch::Cycle cycle, std::vector<std::uint32_t> leads, bool msl = true,
                          std::string model = "gfs") {
    // Two grid points for each lead, so three leads need 6 values in each field. This has to be
    // computed before `leads` is moved from below.
    const std::size_t n = leads.size() * 2;
    std::optional<std::vector<std::int16_t>> pressure;
    // Without `msl` the optional stays empty, which marks a run with no pressure, as opposed to
    // one whose pressures are all zero.
    if (msl) pressure.emplace(n, 0);
    auto run = wind::check_leads(cycle, wind::LatLonGrid{2, 1, 0, 0, 1, 1}, std::move(leads),
                                 std::vector<std::int16_t>(n, 0), std::vector<std::int16_t>(n, 0), std::move(pressure));
    run->model = std::move(model);
    return std::move(*run);
}

inline void store_runs(feed::FeedState& state, std::vector<wind::Run> runs) {
    // The write lock is held for the whole loop, so a reader sees either none of these runs or all
    // those the store kept.
    auto held = state.runs_lock.write();
    for (wind::Run& r : runs) state.runs.insert(std::move(r));
}

inline std::vector<std::string> stored_cycles(feed::FeedState& state) {
    std::vector<std::string> out;
    auto held = state.runs_lock.read();
    for (const auto& r : state.runs.runs()) out.push_back(fetch::cycle_text(r->cycle));
    return out;
}

// Returns a copy, so the lock is released before the caller looks at it. A model without an entry
// gives a default status; has_status tells the two apart.
inline feed::ModelStatus status_of(feed::FeedState& state, std::string_view id) {
    auto held = state.fetch_status.lock.lock();
    auto it = state.fetch_status.entries.find(id);
    return it == state.fetch_status.entries.end() ? feed::ModelStatus{} : it->second;
}

inline bool has_status(feed::FeedState& state, std::string_view id) {
    auto held = state.fetch_status.lock.lock();
    return state.fetch_status.entries.contains(id);
}

// Returns null after recording the failure, so the caller has to check before asking for the
// address.
inline std::unique_ptr<filehost::FileHost> mirror_host(const fs::path& root, filehost::Script script = {}) {
    auto host = filehost::FileHost::start(root, std::move(script));
    if (!host) {
        ADD_FAILURE() << host.error().chain();
        return nullptr;
    }
    return std::move(*host);
}

// A failed write ends only this helper; the calling test goes on unless it checks for the failure
// itself.
inline void write_tree(const fs::path& root, const fetch::Model& model, const char* cycle,
                       const std::vector<std::uint32_t>& leads) {
    auto written = fixture_mirror::write_mirror_tree(root, model, cycle_of(cycle), leads, {});
    ASSERT_TRUE(written) << written.error().chain();
}

// The last lead is included when the steps land on it: 0 to 6 by 3 gives 0, 3, 6, and 0 to 7 by 3
// gives the same. The step must not be 0, or the loop would not end.
inline std::vector<std::uint32_t> lead_range(std::uint32_t first, std::uint32_t last, std::uint32_t step = 1) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t h = first; h <= last; h += step) out.push_back(h);
    return out;
}

// One pass of the model to its end, on a runtime of its own.
inline Result<void> run_pass(PassWorld& world, const fetch::Model& model, bool quick = false) {
    auto client = feed::build_model_client(world.loop, model);
    if (!client) return fail(std::move(client.error()));
    // The plan is read at the time of the call, so changes a test makes to the state beforehand
    // take part in this pass.
    const feed::FetchPlan plan = feed::current_plan(*world.state);
    fetch::TransferLoop loop;
    // The pass takes the client, plan and world by reference. That holds because the loop runs it
    // to its end before this function returns and the locals go away.
    return loop.run(feed::fetch_pass(*world.state, world.loop, plan, model, *client, *world.catalogue, quick));
}

inline std::size_t count_of(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count: "aa" is
    // found twice in "aaa".
    for (auto at_ = text.find(part); at_ != std::string::npos; at_ = text.find(part, at_ + 1)) ++n;
    return n;
}

}  // namespace mrv::api::test
