/*
 * Checks a frames query, has a wind chosen for its window and walks that wind hour by hour. For
 * each hour the blend names the run in force, and stored_lead decides whether that run has a field
 * there. A wind that is a single run has no blend, so its answer carries an empty list.
 */
#include "api/weather/frames.hpp"

#include <chrono>
#include <limits>

#include "api/request_params.hpp"
#include "api/weather/chosen_wind.hpp"
#include "api/weather/run_for_request.hpp"
#include "wind/run_window.hpp"

namespace mrv::api {
namespace {

using Json = nlohmann::ordered_json;

// The run's lead at `t`, when it is a stored lead on the step grid.
std::optional<std::uint32_t> stored_lead(const wind::Run& run, std::int64_t t, std::uint32_t step) {
    const std::int64_t since = t - run.cycle.time_since_epoch().count();
    if (since < 0 || since % 3600 != 0) return std::nullopt;
    const std::int64_t lead = since / 3600;
    // The size is tested before the cast, which would otherwise wrap a huge lead to a small one.
    // With step 3, an hour 7 h after the cycle leaves 1 and is refused, while 9 h passes on to the
    // lookup.
    if (lead > std::numeric_limits<std::uint32_t>::max() || lead % step != 0) return std::nullopt;
    if (!run.lead_index(std::uint32_t(lead)).found) return std::nullopt;
    return std::uint32_t(lead);
}

}  // namespace

Json blend_frames(const wind::RunBlend& blend, std::int64_t from, std::int64_t to, std::uint32_t step) {
    // stored_lead takes a remainder by the step, so 0 must not reach it.
    if (step == 0) step = 1;
    Json frames = Json::array();
    using std::chrono::hours, std::chrono::seconds;
    // Widens the window to whole hours: 5400 to 9000 s gives hours 1 to 3. Unlike integer
    // division, floor and ceil also round the right way before 1970.
    const std::int64_t first = std::chrono::floor<hours>(seconds(from)).count();
    const std::int64_t last = std::chrono::ceil<hours>(seconds(to)).count();
    for (std::int64_t h = first; h <= last; ++h) {
        const std::int64_t t = h * 3600;
        const std::optional<wind::RunsInForce> in_force = blend.runs_at(double(t));
        // The hour is skipped and the walk goes on, as a later hour may have a run in force.
        if (!in_force) continue;
        const wind::Run& run = *blend.runs()[in_force->run];
        const std::optional<std::uint32_t> lead = stored_lead(run, t, step);
        if (!lead) continue;
        Json frame;
        frame["valid"] = rfc3339(std::chrono::sys_seconds(std::chrono::seconds(t)));
        frame["cycle"] = rfc3339(run.cycle);
        frame["lead"] = *lead;
        // A previous run with no weight left adds nothing, so its leads do not matter.
        if (in_force->previous && in_force->previous_weight > 0) {
            const wind::Run& previous = *blend.runs()[*in_force->previous];
            const std::optional<std::uint32_t> previous_lead = stored_lead(previous, t, step);
            // The wind of this hour mixes a field the run blended out does not have: no frame.
            if (!previous_lead) continue;
            Json b;
            b["cycle"] = rfc3339(previous.cycle);
            b["lead"] = *previous_lead;
            b["weight"] = in_force->previous_weight;
            frame["blend"] = std::move(b);
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

http::ApiResult<Json> get_frames(const RunLookup& lookup, const FramesQuery& query) {
    using namespace std::chrono;
    // Read once, so that both ends are parsed against the same moment.
    const Instant now = lookup.now();
    auto from = parse_time_param(query.from, now);
    if (!from) return std::unexpected(std::move(from.error()));
    // The default of 16 days lies within the 20-day limit tested below.
    Instant to = *from + kDefaultFramesSpan;
    if (query.to) {
        auto given = parse_time_param(query.to, now);
        if (!given) return std::unexpected(std::move(given.error()));
        to = *given;
    }
    if (to < *from) return std::unexpected(http::bad_request("to is before from"));
    // Exactly 20 days is still accepted.
    if (to - *from > kMaxFramesSpan) {
        return std::unexpected(http::bad_request("from and to are more than 20 days apart"));
    }
    auto model = model_param(query.model);
    if (!model) return std::unexpected(std::move(model.error()));
    auto step = parse_wind_step(query.step, "step");
    if (!step) return std::unexpected(std::move(step.error()));

    const std::int64_t from_s = floor<seconds>(*from).time_since_epoch().count();
    const std::int64_t to_s = floor<seconds>(to).time_since_epoch().count();
    auto chosen = run_for_request(lookup, **model, std::nullopt, double(from_s), double(to_s), *step);
    if (!chosen) return std::unexpected(std::move(chosen.error()));

    Json out;
    out["model"] = chosen->model;
    out["run"] = wind_source_json(*chosen);
    const wind::RunBlend* blend = blend_of(chosen->source);
    out["frames"] = blend ? blend_frames(*blend, from_s, to_s, *step) : Json::array();
    return out;
}

}  // namespace mrv::api
