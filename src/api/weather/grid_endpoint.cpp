/*
 * Answers one grid request in a fixed order: read the query, find the run and its lead, cut the
 * window, find the compared or blended run, build the tag, and only then read the field values and
 * write them. The tag is checked before the values because reading them is the costly part, so a
 * client that already holds the answer is served without it. The runs are held through shared
 * pointers for the whole call, and the answer refers to the first of them.
 */
#include "api/weather/grid_endpoint.hpp"

#include <cmath>
#include <exception>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "api/request_params.hpp"
#include "api/weather/field_context.hpp"
#include "api/weather/grid_answer.hpp"
#include "api/weather/grid_tag.hpp"
#include "api/weather/run_lead.hpp"
#include "api/weather/state_lookup.hpp"
#include "base/text_forms.hpp"
#include "fields/grid_window.hpp"
#include "http/pool_answer.hpp"
#include "http/request_reading.hpp"
#include "wind/run_blend.hpp"

namespace mrv::api {
namespace {

// A whole-globe i16 wind (4 MB) takes about half the time of the default level at level 1, for
// answers some 15 % larger.
constexpr int kGridGzipLevel = 1;

// The record is built on the first call and shared by later requests. Only lead is required; an
// optional key left out stays empty, and its default is chosen in get_grid.
const json::Record<GridQuery>& grid_query_record() {
    static const auto record = json::Record<GridQuery>("GridQuery", json::UnknownKeys::ignore)
                                   .optional("model", &GridQuery::model, json::text())
                                   .optional("cmp", &GridQuery::cmp, json::text())
                                   .optional("cycle", &GridQuery::cycle, json::text())
                                   .required("lead", &GridQuery::lead, json::integer<std::uint32_t>())
                                   .optional("var", &GridQuery::var, json::text())
                                   .optional("bbox", &GridQuery::bbox, json::text())
                                   .optional("format", &GridQuery::format, json::text())
                                   .optional("blend_cycle", &GridQuery::blend_cycle, json::text())
                                   .optional("blend_lead", &GridQuery::blend_lead, json::integer<std::uint32_t>())
                                   .optional("blend_share", &GridQuery::blend_share, json::number());
    return record;
}

// Gives year, month, day and hour without separators: 6 March 2024 at 12 h becomes 2024030612.
// Minutes are dropped, so two cycles within one hour would read alike in a tag.
std::string short_cycle(fetch::Cycle cycle) { return fmt::format("{:%Y%m%d%H}", cycle); }

// Walks the window over the run's own grid and samples the compared run at each cell's position
// and at the same valid time, so the two runs need not share a grid or a cycle. The result is
// compared minus run in knots, positive where the compared wind is stronger, and NaN where the
// compared run has no value.
std::vector<float> wind_diff(const wind::Run& run, std::size_t index, const wind::Run& compared,
                             const fields::GridWindow& window) {
    // The run's lead recounted from the compared run's cycle: lead 6 of a 12 h cycle is 6 + 6 = 12
    // hours into a 06 h cycle of the same day.
    const double t = run.leads[index] + static_cast<double>((run.cycle - compared.cycle).count()) / 3600.0;
    std::vector<float> out(std::size_t(window.rows) * window.cols, std::numeric_limits<float>::quiet_NaN());
    const auto bracket = compared.bracket(t);
    // With no leads around that time the layer keeps its full size and stays NaN, which the JSON
    // form writes as null.
    if (!bracket) return out;
    const std::vector<float> u = run.u_field(index);
    const std::vector<float> v = run.v_field(index);
    const wind::LatLonGrid& g = run.grid;
    std::size_t k = 0;
    for (std::uint32_t r = window.row0; r < window.row0 + window.rows; ++r) {
        for (std::uint32_t j = 0; j < window.cols; ++j, ++k) {
            // Columns wrap past the grid's east edge: with ni 1440 and col0 1430, j 15 gives 1445
            // % 1440 = 5. The sum is made in 64 bits so that it cannot overflow before the
            // remainder is taken.
            const std::uint32_t c = static_cast<std::uint32_t>((std::uint64_t(window.col0) + j) % g.ni);
            const auto s = compared.sample(g.la1 - r * g.dj, g.lo1 + c * g.di, *bracket);
            // The cell stays NaN; k still moves on, since it advances in the loop header, so later
            // values keep their places.
            if (!s) continue;
            const std::size_t cell = std::size_t(r) * g.ni + c;
            out[k] = (s->speed - std::sqrt(u[cell] * u[cell] + v[cell] * v[cell])) / wind::kMsPerKnot;
        }
    }
    return out;
}

// The second run of a blend, with the lead's position for reading fields and its hours for the
// tag. A share of 0 leaves the first run as it is, 1 replaces it with this one.
struct Blend {
    wind::SharedRun run;
    std::size_t index = 0;
    std::uint32_t lead = 0;
    float share = 0;
};

}  // namespace

// The leading dash lets the result be appended to a tag's text, as in -gfs-2024030612-120. The run
// must have at least one lead, because back() needs one.
std::string compare_tag(const wind::Run& compared) {
    return fmt::format("-{}-{}-{}", compared.model, short_cycle(compared.cycle), compared.leads.back());
}

http::ApiResult<http::Response> get_grid(feed::FeedState& feed, OthersStore& others, FieldStore& fields,
                                         std::int64_t start, const http::Headers& headers, const GridQuery& query) {
    const RunLookup lookup = run_lookup(feed, others);
    auto found = resolve_model_run(lookup, view(query.model), view(query.cycle));
    if (!found) return std::unexpected(std::move(found.error()));
    // This pointer keeps the run alive until the answer is written, even if the store it came from
    // drops it meanwhile.
    const wind::SharedRun run = std::move(*found);
    const auto index = requested_lead(*run, query.lead);
    if (!index) return std::unexpected(std::move(index.error()));
    fields::GridWindow window = fields::whole_grid(run->grid);
    if (query.bbox) {
        auto box = fields::parse_bbox(*query.bbox);
        if (!box) return std::unexpected(http::bad_request(std::move(box.error())));
        auto cut = fields::bbox_window(run->grid, (*box)[0], (*box)[1], (*box)[2], (*box)[3]);
        if (!cut) return std::unexpected(http::bad_request(std::move(cut.error())));
        window = *cut;
    }
    const std::string var = query.var.value_or("wind");
    const std::string format = query.format.value_or("json");

    wind::SharedRun compared;
    if (var == "wind-diff") {
        if (!query.cmp) return std::unexpected(http::bad_request("var=wind-diff needs cmp, the model compared with"));
        // No cycle is passed, so the lookup picks the compared model's default run, and the cycle
        // asked for applies to the first run alone.
        auto other = resolve_model_run(lookup, view(query.cmp), std::nullopt);
        if (!other) return std::unexpected(std::move(other.error()));
        compared = std::move(*other);
    }

    std::optional<Blend> blend;
    // Counting the three parameters tells none (no blend) and all three (a blend) from a partial
    // set, which is refused.
    const int blend_given =
        int(query.blend_cycle.has_value()) + int(query.blend_lead.has_value()) + int(query.blend_share.has_value());
    if (blend_given != 0) {
        // The count is tested first, so the share is read only when it is present. The range test
        // is written as a negation so that NaN, which fails both comparisons, is refused too.
        if (blend_given != 3 || var != "wind" || !(*query.blend_share >= 0 && *query.blend_share <= 1)) {
            return std::unexpected(http::bad_request(
                "blend_cycle, blend_lead and blend_share go together, with var=wind, the share from 0 to 1"));
        }
        auto other = resolve_model_run(lookup, view(query.model), view(query.blend_cycle));
        if (!other) return std::unexpected(std::move(other.error()));
        const wind::LeadIndex at = (*other)->lead_index(*query.blend_lead);
        if (!at.found) {
            return std::unexpected(http::not_found(
                fmt::format("lead {} h is not in the run of {}", *query.blend_lead, *query.blend_cycle)));
        }
        // The blend mixes values by cell index, so equal indexes must mean equal places in both
        // runs.
        if ((*other)->grid != run->grid) {
            return std::unexpected(http::bad_request("the two runs of a blend are not on one grid"));
        }
        // The share is narrowed to float once, so the tag names the very value the mixing uses.
        blend = Blend{std::move(*other), at.index, *query.blend_lead, static_cast<float>(*query.blend_share)};
    }

    // A tag text looks like 1700000000-gfs-2024030612-6-wind-json-all. Whatever changes the bytes
    // of the answer has to appear in it, otherwise a client would be told 304 for a different
    // answer.
    std::string text = fmt::format("{}-{}-{}-{}-{}-{}-{}", start, run->model, short_cycle(run->cycle), query.lead, var,
                                   format, query.bbox.value_or("all"));
    // The compared run's last lead belongs to the tag: a run that grows lead by lead under one
    // cycle changes the difference without changing its cycle.
    if (compared) text += compare_tag(*compared);
    if (blend) {
        text +=
            fmt::format("-blend-{}-{}-{}", short_cycle(blend->run->cycle), blend->lead, plain_number_f32(blend->share));
    }
    // The var, format and bbox enter the text as the client sent them, which is why making the tag
    // can fail.
    auto tag = make_etag(text);
    if (!tag) return std::unexpected(std::move(tag.error()));
    if (etag_matches(headers, *tag)) return not_modified(*tag);

    GridAnswer answer{*run, query.lead, var, format, window, {}, std::nullopt};
    const std::size_t i = *index;
    if (var == "msl") {
        auto msl = run->msl_field(i);
        if (!msl) return std::unexpected(http::not_found("this run has no mean sea level pressure"));
        answer.layers.push_back({"msl", fields::cut_window(window, run->grid, std::move(*msl))});
    } else if (var == "wind") {
        std::vector<float> u = run->u_field(i);
        std::vector<float> v = run->v_field(i);
        if (blend) {
            const std::vector<float> bu = blend->run->u_field(blend->index);
            const std::vector<float> bv = blend->run->v_field(blend->index);
            // Each component moves linearly towards the second run: 4 and 8 with share 0.25 give 4
            // + 4 * 0.25 = 5. Mixing components rather than speeds lets opposed winds cancel: 10
            // and -10 at one half give 0.
            for (std::size_t k = 0; k < u.size(); ++k) {
                u[k] = u[k] + (bu[k] - u[k]) * blend->share;
                v[k] = v[k] + (bv[k] - v[k]) * blend->share;
            }
        }
        answer.layers.push_back({"u", fields::cut_window(window, run->grid, std::move(u))});
        answer.layers.push_back({"v", fields::cut_window(window, run->grid, std::move(v))});
    } else if (var == "wind-diff") {
        // These values already cover just the window, so unlike the other layers they are not cut
        // again.
        answer.layers.push_back({"diff", wind_diff(*run, i, *compared, window)});
        answer.compared = ComparedRun{compared->model, compared->cycle};
    } else {
        const auto kind = fields::parse_field_kind(var);
        if (!kind) {
            return std::unexpected(http::bad_request(fmt::format(
                "unknown var {} (wind, msl, clouds, rain, temp, snow, pressure, wind-diff)", quoted_literal(var))));
        }
        // An exception from the field's reading becomes an error value here, so thrown and
        // returned failures both end as the same internal error.
        Result<fields::SharedField> field = [&]() -> Result<fields::SharedField> {
            try {
                return fields::cached_field(field_context(feed, fields), *run, i, *kind);
            } catch (const std::exception& e) {
                return fail(Error(e.what()).context("field task"));
            }
        }();
        if (!field) return std::unexpected(http::internal_error(field.error()));
        // A null field without an error means that the run has nothing of this kind at this lead,
        // hence 404 rather than 500.
        if (!*field) {
            return std::unexpected(http::not_found(
                fmt::format("no {} for lead {} h of this run", fields::field_kind_name(*kind), query.lead)));
        }
        // The field is shared with its other holders, so its values are passed without the move
        // used for the layers above.
        answer.layers.push_back(
            {std::string(fields::field_kind_name(*kind)), fields::cut_window(window, run->grid, (*field)->values)});
    }
    auto response = write_grid_answer(answer);
    if (!response) return std::unexpected(std::move(response.error()));
    cache_headers(*response, *tag);
    return response;
}

// The query is read on the calling thread, so a bad one is answered without taking a pool task.
// The task owns its query, headers and shared pointers, because it may run after the handler has
// returned.
void add_grid_route(http::Router& router, const std::shared_ptr<feed::FeedState>& feed,
                    const std::shared_ptr<OthersStore>& others, const std::shared_ptr<FieldStore>& fields,
                    std::int64_t start) {
    router.add(
        http::Method::get, "/api/grid",
        [feed, others, fields, start](http::Request request, http::Reply reply) {
            auto query = http::query_or_answer(request, grid_query_record(), http::Family::plain_text);
            if (!query) return reply(std::move(query.error()));
            http::respond_from_pool(
                std::move(reply), "grid task",
                [feed, others, fields, start, q = std::move(*query), headers = std::move(request.headers)] {
                    return get_grid(*feed, *others, *fields, start, headers, q);
                });
        },
        http::RouteOptions{.compress = true, .compression_level = kGridGzipLevel});
}

}  // namespace mrv::api
