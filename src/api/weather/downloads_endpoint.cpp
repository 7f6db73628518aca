/*
 * Builds the downloads answer in two steps: the shared state is copied into a snapshot, then the
 * JSON is written from the copy and from a few values read straight from the feed. The parts are
 * read at different moments, so the answer need not show one single instant. A catalogue that
 * cannot be read ends the request before anything else is copied.
 */
#include "api/weather/downloads_endpoint.hpp"

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include "api/files/coast_archives.hpp"
#include "api/weather/downloads_json.hpp"
#include "base/time_forms.hpp"
#include "feed/land_index_task.hpp"
#include "feed/on_demand_worker.hpp"
#include "http/api_error.hpp"

namespace mrv::api {
namespace {

// Each of these is copied under its own lock, released before the next is taken.
Result<DownloadsSnapshot> take_snapshot(feed::FeedState& feed) {
    DownloadsSnapshot snapshot;
    auto summary = feed.catalogue.with([](fetch::Catalogue& c) { return c.summary(); });
    if (!summary) return fail(std::move(summary.error()));
    snapshot.summary = std::move(*summary);
    snapshot.plan = feed::current_plan(feed);
    {
        // The braces end this guard before the next lock is taken, so no order between the locks
        // has to be kept.
        auto held = feed.fetch_status.lock.lock();
        snapshot.statuses = feed.fetch_status.entries;
    }
    {
        auto held = feed.runs_lock.read();
        // Only the cycles are copied, so the snapshot does not keep the runs themselves in memory.
        for (const auto& run : feed.runs.runs()) snapshot.in_memory.push_back(run->cycle);
    }
    if (feed.on_demand) snapshot.on_demand = feed::on_demand_current(*feed.on_demand);
    return snapshot;
}

// "disk" for a regular file in the map folder now; else "storage" when a file host can give it.
nlohmann::ordered_json coast_file(const feed::FeedState& feed, std::string_view name) {
    std::error_code ec;
    // With an error code the test does not throw: a missing folder counts as not on disk.
    if (std::filesystem::is_regular_file(feed.data_dir / "map" / name, ec)) return "disk";
    if (feed.files_url) return "storage";
    return nullptr;
}

nlohmann::ordered_json or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

http::Response get_downloads(feed::FeedState& feed) {
    auto snapshot = take_snapshot(feed);
    if (!snapshot) return http::error_response(http::internal_error(snapshot.error()));
    const bool on_demand = feed.on_demand != nullptr;
    const auto land = feed::land_description(feed);
    const bool pending = feed::land_download_pending(feed);
    // The land download keeps its status in the same map as the models, under a key of its own.
    const auto land_status = snapshot->statuses.find(feed::kLandStatusKey);

    nlohmann::ordered_json answer;
    answer["now"] = rfc3339(feed.clock.now());
    answer["fetching"] = feed.fetching;
    answer["keepDays"] = snapshot->plan.keep_days;
    answer["keepGfs"] = snapshot->plan.keep_gfs;
    answer["displayOnDemand"] = on_demand;
    answer["models"] = downloads_json(*snapshot);
    answer["land"] = {
        {"source", or_null(land)},
        {"from", or_null(feed::land_from(feed))},
        {"pending", pending},
        {"status", land_status == snapshot->statuses.end() ? nlohmann::ordered_json(nullptr)
                                                           : feed::model_status_json(land_status->second)}};
    answer["coast"] = {{"osm", coast_file(feed, kCoastOsmArchive)}, {"gshhg", coast_file(feed, kCoastGshhgArchive)}};
    answer["storage"] = or_null(feed.files_url);
    return http::json_answer(answer);
}

void add_downloads_route(http::Router& router, std::shared_ptr<feed::FeedState> feed) {
    // The handler holds a share of the feed, which therefore lives at least as long as the route.
    router.add(http::Method::get, "/api/downloads",
               http::answer_now([feed = std::move(feed)](const http::Request&) { return get_downloads(*feed); }));
}

}  // namespace mrv::api
