/*
 * Turns the configuration into the one shared ApiState, plus the fetch loop's settings when
 * fetching is on. Settings are parsed and files loaded into locals first, each failure returning
 * at once, and the locals are then moved into the state in a single step. After that move only the
 * mirrors are still used, for the fetch loop. The callbacks that tie the feed to the other models'
 * runs are set last, because they need the address of the finished state.
 */
#include "api/build_state.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fmt/ranges.h>

#include "api/non_blank.hpp"
#include "api/weather/run_cycles.hpp"
#include "base/log.hpp"
#include "feed/land_loading.hpp"
#include "feed/on_demand_worker.hpp"
#include "fetch/catalogue.hpp"
#include "fetch/race_list_file.hpp"
#include "fetch/wind_catalogue.hpp"
#include "wind/run_loading.hpp"

namespace mrv::api {
namespace {

// The delay as the run store counts it (signed nanoseconds); a delay it cannot hold is refused.
Result<std::chrono::nanoseconds> read_game_delay(const std::string& text) {
    auto delay = fetch::parse_duration(text);
    if (!delay) return fail(std::move(delay.error()));
    // The largest count of whole seconds that fits in signed 64-bit nanoseconds: 9223372036 passes
    // and 9223372037 is refused. Without this check the conversion below would overflow.
    constexpr auto kMaxSeconds = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 1'000'000'000);
    if (delay->count() > kMaxSeconds) return fail("game delay");
    return std::chrono::nanoseconds(std::chrono::seconds(static_cast<std::int64_t>(delay->count())));
}

void log_runs_in_memory(const wind::WindStore& store, std::size_t loaded) {
    logger("mrv_api")->info("runs in memory: {} loaded={}", fmt::join(cycle_texts(store.runs()), ", "), loaded);
}

Result<boat::Rules> read_rules(const ApiConfig& config) {
    // Left empty when the configuration names no rules file. Otherwise it is a view into the
    // configuration's own string, which outlives the call.
    std::optional<std::string_view> override_name;
    if (config.game_rules) override_name = *config.game_rules;
    auto rules = boat::load_rules(config.rules_dir, override_name);
    if (!rules) {
        // The folder is added to the error here, since the message would otherwise not say which
        // rules were being loaded.
        return std::unexpected(
            std::move(rules.error()).context(fmt::format("loading the rules from {}", config.rules_dir.string())));
    }
    logger("mrv_api")->info("rules {} ({}) from {} boats={}", rules->game_rules->version, rules->game_rules_file,
                            config.rules_dir.string(), rules->boats.size());
    return rules;
}

// Each named model once, in the order named.
Result<std::vector<const fetch::Model*>> read_models(const std::vector<std::string>& names) {
    std::vector<const fetch::Model*> models;
    for (const std::string& name : names) {
        // The pointers returned here are kept as they are and not owned by the list.
        const fetch::Model* model = fetch::model_by_id(name);
        if (!model) return fail("unknown model {}", name);
        // Duplicates are compared by the id of the model found, and the first mention keeps its
        // place: A, B, A gives A, B. An unknown name fails the whole list, even after good ones.
        if (std::ranges::none_of(models, [&](const fetch::Model* m) { return m->id == model->id; })) {
            models.push_back(model);
        }
    }
    return models;
}

Result<std::vector<fetch::Mirror>> read_gfs_mirrors(const std::vector<std::string>& texts) {
    std::vector<fetch::Mirror> mirrors;
    for (const std::string& text : texts) {
        // Each text is read against the GFS model, and the first one that does not parse fails the
        // whole list.
        auto mirror = fetch::parse_mirror(text, fetch::gfs_model());
        if (!mirror) return fail(std::move(mirror.error()));
        mirrors.push_back(std::move(*mirror));
    }
    return mirrors;
}

Result<feed::FetchLoopConfig> read_fetch_loop_config(const ApiConfig& config, std::vector<fetch::Mirror> mirrors) {
    auto every = fetch::parse_duration(config.every);
    if (!every) return fail(std::move(every.error()));
    auto publishing = fetch::parse_duration(config.gfs_every_publishing);
    if (!publishing) return fail(std::move(publishing.error()));
    // A worker count of 0 is raised to 1, so the loop has at least one worker; 4 stays 4. The
    // mirrors are moved in, so the caller's list is spent.
    return feed::FetchLoopConfig{.gfs_mirrors = std::move(mirrors),
                                 .every = *every,
                                 .gfs_every_publishing = *publishing,
                                 .workers = std::max<std::uint64_t>(config.workers, 1),
                                 .display_on_demand = config.display_on_demand,
                                 .mirror_overrides = config.mirror_overrides};
}

}  // namespace

Result<BuiltState> build_state(const ApiConfig& config, feed::UtcClock clock) {
    // The delay is read before anything is opened because the run store takes it when it is
    // constructed.
    auto delay = read_game_delay(config.game_delay);
    if (!delay) return fail(std::move(delay.error()));

    auto catalogue = fetch::Catalogue::open(fetch::catalogue_path(config.data_dir));
    if (!catalogue) return fail(std::move(catalogue.error()));

    wind::WindStore runs(*delay);
    std::size_t loaded = 0;
    {
        // The view works on the catalogue opened above, and the inner scope ends it before that
        // catalogue is moved into the state. The view must not outlive this block.
        fetch::WindCatalogue view(*catalogue);
        auto n = wind::load_runs(runs, config.data_dir, view, config.runs);
        if (!n) return fail(std::move(n.error()));
        loaded = *n;
    }
    // Logged here while the store is still a local; further down it is moved into the state.
    log_runs_in_memory(runs, loaded);

    auto rules = read_rules(config);
    if (!rules) return fail(std::move(rules.error()));

    auto land = feed::load_start_land(config.data_dir, config.land, config.packaged_land);
    if (!land) return fail(std::move(land.error()));

    auto gfs_leads = fetch::parse_leads(config.gfs_leads);
    if (!gfs_leads) return fail(std::move(gfs_leads.error()));
    // Models and mirrors are read whether fetching is on or off, so a wrong name fails the start.
    auto models = read_models(config.models);
    if (!models) return fail(std::move(models.error()));
    auto mirrors = read_gfs_mirrors(config.gfs_mirrors);
    if (!mirrors) return fail(std::move(mirrors.error()));

    // With fetching off the plan lists no models, even though their names were checked above. The
    // leads and the keep limits are filled in either way.
    feed::FetchPlan plan{.models = config.fetch ? std::move(*models) : std::vector<const fetch::Model*>{},
                         .gfs_leads = std::move(*gfs_leads),
                         .dropped_models = {},
                         .keep_days = config.keep_days,
                         .keep_gfs = config.keep_gfs};

    feed::OnDemandHandle on_demand;
    // The worker needs both settings; otherwise the handle stays empty, which other code tests to
    // learn that nothing is fetched on demand. The mirrors are passed without a move because the
    // fetch loop takes the same list at the end. The worker is given the catalogue's path, not the
    // catalogue opened above.
    if (config.fetch && config.display_on_demand) {
        auto started = feed::start_on_demand(config.data_dir, fetch::catalogue_path(config.data_dir),
                                             feed::OnDemandSources{*mirrors, config.mirror_overrides},
                                             std::max<std::uint64_t>(config.workers, 1), clock);
        if (!started) return fail(std::move(started.error()));
        on_demand = std::move(*started);
    }

    // One reading of the clock serves both the start time and the game state, so the two agree.
    const Instant now = clock.now();
    // The locals moved in here must not be read afterwards. The number of runs kept is at least 1,
    // even when the configuration says 0. The start is floored to whole seconds since the epoch,
    // so 100.9 becomes 100. The land flags come from the configured text alone, not from what was
    // loaded. The game log is opened only when watching is on, and its clock is a copy of the
    // state's.
    auto
        state =
            std::shared_ptr<ApiState>(
                new ApiState{
                    .feed =
                        {
                            .data_dir = config.data_dir,
                            .store_dir = config.data_dir,
                            .catalogue = fetch::SharedCatalogue(std::move(*catalogue)),
                            .runs = std::move(runs),
                            .runs_kept = std::max<std::uint64_t>(config.runs, 1),
                            .land = std::move(land->index),
                            .land_origin = land->origin,
                            .files_url = non_blank(config.files_url),
                            .fetch_status = {},
                            .plan = std::move(plan),
                            .races = feed::load_race_list(
                                config.race_list.value_or(fetch::race_list_path(config.data_dir).string()),
                                config.data_dir, config.files_url),
                            .on_demand = std::move(on_demand),
                            .land_is_default = config.land == "f",
                            .land_off = config.land == "none",
                            .fetching = config.fetch,
                            .clock = clock,
                            .kept_runs = {},
                        },
                    .rules = std::move(*rules),
                    .others = {},
                    .routes = {.held = {}, .routing = empty_routing_map()},
                    .lab_dir = config.lab_dir,
                    .start = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count(),
                    .fields = {.cache =
                                   fields::FieldCache{fields::kFieldCacheFields, fields::kFieldCacheCentres, {}, {}}},
                    .game = {.state = GameState{now},
                             .log = config.game_watch
                                        ? open_game_log(config.data_dir / "game-watch", [clock] { return clock.now(); })
                                        : game_log_off(),
                             .origins = http::GameOrigins(config.game_origins)},
                });
    // The runs of other models kept for requests go with the archive's: the supply says which.
    OthersStore* others = &state->others;
    // The callbacks hold a plain pointer into the state that stores them. A shared pointer here
    // would make the state own itself and never be freed. The pointer stays good because the state
    // is on the heap and does not move. Each callback takes the others lock itself and holds it
    // for the whole change to the cache.
    state->feed.kept_runs = {.forget =
                                 [others](const feed::RunPick& pick) {
                                     auto held = others->others_lock.lock();
                                     others->cache.remove_if(pick);
                                 },
                             .drop_unused =
                                 [others] {
                                     auto held = others->others_lock.lock();
                                     others->cache.drop_unused();
                                 }};

    // The loop's durations are not read when fetching is off, so a malformed interval stops the
    // start only when fetching is on. Wrong model names and mirrors fail in both cases.
    if (!config.fetch) return BuiltState{std::move(state), std::nullopt};
    // This is the last use of the mirrors, so they can be moved.
    auto loop = read_fetch_loop_config(config, std::move(*mirrors));
    if (!loop) return fail(std::move(loop.error()));
    return BuiltState{std::move(state), std::move(*loop)};
}

}  // namespace mrv::api
