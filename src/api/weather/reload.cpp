/*
 * Refills the GFS store, empties the other models' cache and reports the cycles held. The
 * catalogue and runs locks are released before the others lock is taken, and the cycles are read
 * under a fresh read lock, so they show the store as it is at that moment.
 */
#include "api/weather/reload.hpp"

#include "fetch/wind_catalogue.hpp"
#include "wind/run_loading.hpp"

namespace mrv::api {

Result<std::size_t> reload_body(feed::FeedState& feed) {
    return feed.catalogue.with([&](fetch::Catalogue& catalogue) -> Result<std::size_t> {
        auto held = feed.runs_lock.write();
        fetch::WindCatalogue view(catalogue);
        auto loaded = wind::load_runs(feed.runs, feed.data_dir, view, std::size_t(feed.runs_kept));
        if (!loaded) return loaded;
        while (feed.runs.runs().size() > feed.runs_kept) feed.runs.remove(feed.runs.runs().front()->cycle);
        return loaded;
    });
}

http::ApiResult<nlohmann::ordered_json> post_reload(feed::FeedState& feed, OthersStore& others) {
    auto loaded = reload_body(feed);
    // A failed load returns here, before the other models' cache is touched.
    if (!loaded) return std::unexpected(http::internal_error(loaded.error()));
    {
        auto held = others.others_lock.lock();
        others.cache.clear();
    }
    nlohmann::ordered_json cycles = nlohmann::ordered_json::array();
    {
        auto held = feed.runs_lock.read();
        for (const wind::SharedRun& run : feed.runs.runs()) cycles.push_back(rfc3339(run->cycle));
    }
    nlohmann::ordered_json out;
    // This is the count load_runs gave, taken before the store was cut.
    out["loaded"] = *loaded;
    out["cycles"] = std::move(cycles);
    return out;
}

}  // namespace mrv::api
