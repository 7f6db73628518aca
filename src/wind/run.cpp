/*
 * Builds forecast runs and refuses those whose parts do not fit together. from_fields sorts the
 * leads, encodes them one after another into growing lists through add_lead and passes these to
 * check_leads, which cuts them into leads; append compares two finished runs and joins their
 * values. Both paths end in check_lead_values, so the shape is tested whichever way a run was
 * made. The scales are no part of that test and are put on the run afterwards.
 */
#include "wind/run.hpp"

#include <algorithm>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "grib/decimal.hpp"
#include "wind/lead_encoding.hpp"
#include "wind/lead_fields.hpp"

namespace mrv::wind {

LatLonGrid LatLonGrid::of(const grib::GribField& f) { return {f.ni, f.nj, f.la1, f.lo1, f.dj, f.di}; }
namespace {

std::string leads_text(const std::vector<std::uint32_t>& leads) { return fmt::format("[{}]", fmt::join(leads, ", ")); }

// Appends one lead's fields to the lists being built.
struct Lists {
    // Each lead adds one entry to leads and scales and one grid of values to u and v; msl stays
    // empty when pressure is not kept.
    std::vector<std::uint32_t> leads;
    std::vector<LeadScale> scales;
    std::vector<std::int16_t> u, v, msl;
};

Result<void> add_lead(UtcTime cycle, const LatLonGrid& grid, bool keep_msl, LeadFields& e, Lists& run) {
    // Checked before anything is appended, so a refused lead leaves the lists as they were.
    auto hours = check_lead(cycle, grid, keep_msl, e);
    if (!hours) return std::unexpected(std::move(hours.error()));
    // The grid check makes every list ni x nj long.
    run.leads.push_back(*hours);
    // Lengthens a list and returns the new tail for encode_lead to fill. The span holds only until
    // the same list grows again, so it is used at once.
    const auto grow = [](std::vector<std::int16_t>& list, std::size_t by) {
        list.resize(list.size() + by);
        return std::span(list).last(by);
    };
    LeadPlaces to{grow(run.u, e.u.values.size()), grow(run.v, e.v.values.size()), {}};
    if (keep_msl && e.msl) to.msl = grow(run.msl, e.msl->values.size());
    run.scales.push_back(encode_lead(e, to));
    return {};
}

}  // namespace

Result<void> check_shape(const LatLonGrid& grid, const std::vector<std::uint32_t>& leads, std::size_t u_size,
                         std::size_t v_size, std::optional<std::size_t> msl_size) {
    if (leads.empty()) return fail("a run needs at least one lead");
    for (std::size_t i = 1; i < leads.size(); ++i) {
        // Equal neighbours are refused as well: 0, 3, 3 fails at the third lead.
        if (leads[i] <= leads[i - 1]) return fail("leads must be strictly increasing: {}", leads_text(leads));
    }
    std::uint64_t expected = 0;
    // 3 leads on a grid of 4 points expect 12 values. A product too large for 64 bits becomes the
    // greatest value, which no list can reach, so it ends as a size mismatch instead of wrapping
    // to a small number that might match.
    if (__builtin_mul_overflow(std::uint64_t(leads.size()), grid.points(), &expected)) {
        expected = std::numeric_limits<std::uint64_t>::max();
    }
    if (u_size != expected || v_size != expected) {
        return fail("u has {} and v has {} values, expected {}", u_size, v_size, expected);
    }
    if (msl_size && *msl_size != expected) return fail("msl has {} values, expected {}", *msl_size, expected);
    if (grid.ni < 2 || grid.nj < 1) return fail("grid too small: {}x{}", grid.ni, grid.nj);
    return {};
}

namespace {

Result<void> check_append(const Run& run, const Run& added) {
    const bool same_grid = run.grid.la1 == added.grid.la1 && run.grid.lo1 == added.grid.lo1 &&
                           run.grid.dj == added.grid.dj && run.grid.di == added.grid.di &&
                           run.grid.ni == added.grid.ni && run.grid.nj == added.grid.nj;
    if (run.cycle != added.cycle || !same_grid) return fail("the leads added are of another cycle or grid");
    // A run ending at 24 h takes further leads from 25 h on; 24 h again is refused. With no leads
    // on one side there is nothing to compare.
    if (!run.leads.empty() && !added.leads.empty() && added.leads.front() <= run.leads.back()) {
        return fail("the leads added must come after {} h", run.leads.back());
    }
    return {};
}

Result<Run> joined(const Run& base, const Run& added) {
    std::vector<std::uint32_t> leads;
    leads.reserve(base.leads.size() + added.leads.size());
    leads.insert(leads.end(), base.leads.begin(), base.leads.end());
    leads.insert(leads.end(), added.leads.begin(), added.leads.end());
    std::optional<LeadValues> msl;
    // Pressure survives only when both runs have it: a list covering some of the leads would fail
    // the size check.
    if (base.msl && added.msl) msl = LeadValues::joined(*base.msl, *added.msl);
    auto run = check_lead_values(base.cycle, base.grid, std::move(leads), LeadValues::joined(base.u, added.u),
                                 LeadValues::joined(base.v, added.v), std::move(msl));
    if (!run) return run;
    // Scales too are kept only when both sides have them, as there must be one per lead.
    if (base.scales && added.scales) {
        run->scales.emplace();
        run->scales->reserve(base.scales->size() + added.scales->size());
        run->scales->insert(run->scales->end(), base.scales->begin(), base.scales->end());
        run->scales->insert(run->scales->end(), added.scales->begin(), added.scales->end());
    }
    run->model = base.model;
    return run;
}

}  // namespace

Result<Run> check_lead_values(UtcTime cycle, LatLonGrid grid, std::vector<std::uint32_t> leads, LeadValues u,
                              LeadValues v, std::optional<LeadValues> msl) {
    if (auto shape = check_shape(grid, leads, u.size(), v.size(), msl ? std::optional(msl->size()) : std::nullopt);
        !shape) {
        return std::unexpected(std::move(shape.error()));
    }
    Run run;
    run.cycle = cycle;
    run.grid = grid;
    run.leads = std::move(leads);
    run.u = std::move(u);
    run.v = std::move(v);
    run.msl = std::move(msl);
    run.model = "gfs";
    return run;
}

Result<Run> check_leads(UtcTime cycle, LatLonGrid grid, std::vector<std::uint32_t> leads, std::vector<std::int16_t> u,
                        std::vector<std::int16_t> v, std::optional<std::vector<std::int16_t>> msl) {
    // Tested before the lists are cut, so that a wrong length comes back as an error and does not
    // reach the expect in the LeadValues constructor.
    if (auto shape = check_shape(grid, leads, u.size(), v.size(), msl ? std::optional(msl->size()) : std::nullopt);
        !shape) {
        return std::unexpected(std::move(shape.error()));
    }
    // Taken now because leads is moved from in the call below, where the order of evaluating the
    // arguments is not fixed.
    const std::size_t n = leads.size();
    std::optional<LeadValues> pressure;
    if (msl) pressure = LeadValues(std::move(*msl), n);
    return check_lead_values(cycle, grid, std::move(leads), LeadValues(std::move(u), n), LeadValues(std::move(v), n),
                             std::move(pressure));
}

Result<Run> Run::from_fields(UtcTime cycle, std::vector<LeadFields> fields) {
    if (fields.empty()) return fail("no fields for the run of {}", utc_seconds_text(cycle));
    std::stable_sort(fields.begin(), fields.end(),
                     [](const LeadFields& a, const LeadFields& b) { return a.u.lead < b.u.lead; });
    const LatLonGrid grid = LatLonGrid::of(fields.front().u);
    // One lead without pressure drops it for the whole run, since msl must be as long as u and v.
    const bool keep_msl =
        std::all_of(fields.begin(), fields.end(), [](const LeadFields& e) { return e.msl.has_value(); });

    Lists run;
    // Room for the whole run up front, so growing the lists lead by lead need not move what is
    // already encoded.
    const std::size_t total = fields.size() * std::size_t(grid.points());
    run.leads.reserve(fields.size());
    run.scales.reserve(fields.size());
    run.u.reserve(total);
    run.v.reserve(total);
    if (keep_msl) run.msl.reserve(total);
    for (LeadFields& e : fields) {
        if (auto r = add_lead(cycle, grid, keep_msl, e, run); !r) return std::unexpected(std::move(r.error()));
        // add_lead gave this pressure no place, so encoding did not release it.
        if (!keep_msl && e.msl) release_values(*e.msl);
    }
    auto scales = std::move(run.scales);
    std::optional<std::vector<std::int16_t>> msl;
    if (keep_msl) msl = std::move(run.msl);
    auto checked = check_leads(cycle, grid, std::move(run.leads), std::move(run.u), std::move(run.v), std::move(msl));
    if (!checked) return checked;
    checked->scales = std::move(scales);
    return checked;
}

Result<Run> Run::append(const Run& run, const Run& added) {
    if (auto r = check_append(run, added); !r) return std::unexpected(std::move(r.error()));
    return joined(run, added);
}

std::string Run::describe() const {
    const std::size_t values = u.size() + v.size() + (msl ? msl->size() : 0);
    // Two bytes a value: a million values each of u and v make 4 MB.
    const double mb = 2.0 * double(values) / 1e6;
    return fmt::format("run {} {} ({} leads {}..{} h, {}x{} at {}°, {:.0f} MB)", model, cycle_text(cycle), leads.size(),
                       leads.empty() ? 0 : leads.front(), leads.empty() ? 0 : leads.back(), grid.ni, grid.nj,
                       grib::shortest_decimal(grid.di), mb);
}

}  // namespace mrv::wind
