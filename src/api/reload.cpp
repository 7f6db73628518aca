/*
 * Reads the forecast runs into the shared feed, trims them to the number kept, and answers with
 * the count loaded and the cycles now held. The catalogue is entered first and the runs' write
 * lock taken inside it, an order that code needing both must share. That lock is released before
 * the answer is built.
 */
#include "api/reload.hpp"

#include "fetch/wind_catalogue.hpp"
#include "wind/run_loading.hpp"

namespace mrv::api {

Result<std::size_t> reload_body(ApiState& state) {
    return state.feed.catalogue.with([&](fetch::Catalogue& catalogue) -> Result<std::size_t> {
        auto held = state.feed.runs_lock.write();
        fetch::WindCatalogue view(catalogue);
        auto loaded = wind::load_runs(state.feed.runs, state.feed.data_dir, view, std::size_t(state.feed.runs_kept));
        if (!loaded) return loaded;
        // `loaded` is not lowered by the runs dropped here, so it can exceed the number of cycles
        // listed.
        while (state.feed.runs.runs().size() > state.feed.runs_kept)
            state.feed.runs.remove(state.feed.runs.runs().front()->cycle);
        return loaded;
    });
}

http::ApiResult<nlohmann::ordered_json> post_reload(ApiState& state) {
    auto loaded = reload_body(state);
    if (!loaded) return std::unexpected(http::internal_error(loaded.error()));
    {
        // A failed load has returned already, leaving `others` as it was.
        auto held = state.others_lock.lock();
        state.others.clear();
    }
    nlohmann::ordered_json cycles = nlohmann::ordered_json::array();
    {
        auto held = state.feed.runs_lock.read();
        for (const wind::SharedRun& run : state.feed.runs.runs()) cycles.push_back(rfc3339(run->cycle));
    }
    nlohmann::ordered_json out;
    out["loaded"] = *loaded;
    out["cycles"] = std::move(cycles);
    return out;
}

}  // namespace mrv::api
