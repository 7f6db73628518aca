/*
 * Answers the downloads request in two steps: it copies what changes under locks into a snapshot,
 * then builds the JSON from that copy and a few direct readings of the state. No lock taken in the
 * snapshot is still held while the JSON is built. Only the catalogue summary can fail the request;
 * a missing land index, status or file host becomes null in the answer.
 */
#include "api/downloads_endpoint.hpp"

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include "api/api_state.hpp"
#include "api/coast_archives.hpp"
#include "api/downloads_json.hpp"
#include "api/land_index_task.hpp"
#include "api/on_demand_worker.hpp"
#include "base/time_forms.hpp"
#include "http/api_error.hpp"

namespace mrv::api {
namespace {

// Each of these is copied under its own lock, released before the next is taken.
Result<DownloadsSnapshot> take_snapshot(ApiState& state) {
    DownloadsSnapshot snapshot;
    // The summary is read first, so a catalogue that fails ends the request before the other locks
    // are taken.
    auto summary = state.catalogue.with([](fetch::Catalogue& c) { return c.summary(); });
    if (!summary) return fail(std::move(summary.error()));
    snapshot.summary = std::move(*summary);
    snapshot.plan = current_plan(state);
    {
        auto held = state.fetch_status.lock.lock();
        snapshot.statuses = state.fetch_status.entries;
    }
    {
        auto held = state.runs_lock.read();
        // Only the cycles are copied, not the runs, which keeps the read lock short and does not
        // hold the runs in memory.
        for (const auto& run : state.runs.runs()) snapshot.in_memory.push_back(run->cycle);
    }
    if (state.on_demand) snapshot.on_demand = on_demand_current(*state.on_demand);
    return snapshot;
}

// "disk" for a regular file in the map folder now; else "storage" when a file host can give it.
nlohmann::ordered_json coast_file(const ApiState& state, std::string_view name) {
    std::error_code ec;
    // The error code form returns false on a file system error instead of throwing, so an
    // unreadable folder counts as no file. The disk is looked at on each call, so a file that has
    // just arrived shows at the next request.
    if (std::filesystem::is_regular_file(state.data_dir / "map" / name, ec)) return "disk";
    if (state.files_url) return "storage";
    return nullptr;
}

nlohmann::ordered_json or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

http::Response get_downloads(ApiState& state) {
    auto snapshot = take_snapshot(state);
    if (!snapshot) return http::error_response(http::internal_error(snapshot.error()));
    const bool on_demand = state.on_demand != nullptr;
    const auto land = land_description(state);
    const bool pending = land_download_pending(state);
    // This points into the snapshot's own map, so the snapshot must stay unchanged until the land
    // entry is written.
    const auto land_status = snapshot->statuses.find(kLandStatusKey);

    // The ordered type keeps the keys in the order they are assigned below.
    nlohmann::ordered_json answer;
    answer["now"] = rfc3339(state.clock.now());
    answer["fetching"] = state.fetching;
    answer["keepDays"] = snapshot->plan.keep_days;
    answer["keepGfs"] = snapshot->plan.keep_gfs;
    answer["displayOnDemand"] = on_demand;
    answer["models"] = downloads_json(*snapshot);
    answer["land"] = {{"source", or_null(land)},
                      {"from", or_null(land_from(state))},
                      {"pending", pending},
                      {"status", land_status == snapshot->statuses.end() ? nlohmann::ordered_json(nullptr)
                                                                         : model_status_json(land_status->second)}};
    answer["coast"] = {{"osm", coast_file(state, kCoastOsmArchive)}, {"gshhg", coast_file(state, kCoastGshhgArchive)}};
    answer["storage"] = or_null(state.files_url);
    return http::json_answer(answer);
}

void add_downloads_route(http::Router& router, std::shared_ptr<ApiState> state) {
    // The handler owns a share of the state, so the state lives as long as the route does.
    router.add(http::Method::get, "/api/downloads",
               http::answer_now([state = std::move(state)](const http::Request&) { return get_downloads(*state); }));
}

}  // namespace mrv::api
