#include "wind/run_builder.hpp"

#include <algorithm>
#include <new>
#include <span>
#include <string>
#include <system_error>
#include <thread>

#include "base/allocator.hpp"
#include "base/fatal.hpp"
#include "wind/lead_decoding.hpp"
#include "wind/lead_encoding.hpp"
#include "wind/lead_fields.hpp"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace mrv::wind {
namespace {

// A run's lists are hundreds of megabytes, written once: huge pages cut the page faults of
// their first touch by a factor of 512. Advice only; nothing depends on it being taken.
void advise_huge_pages(void* data, std::size_t bytes) {
#ifdef __linux__
    if (bytes < (std::size_t(4) << 20)) return;
    const std::span<std::byte> pages = whole_pages(data, bytes);
    if (!pages.empty()) madvise(pages.data(), pages.size(), MADV_HUGEPAGE);
#else
    (void)data, (void)bytes;
#endif
}

// One byte written in every page: the system maps the page, zeroed.
void touch_pages(std::span<unsigned char> part, std::size_t page) {
    for (std::size_t at = 0; at < part.size(); at += page) part[at] = 0;
}

// Storage for a run's list of `n` values, not zero-filled: the encoding writes every value.
// Its pages are touched on several threads, the system mapping and zeroing each one: that first
// touch of hundreds of megabytes is the slow part of making the list, and a single thread would
// keep every decoder waiting.
LeadValues::Block fresh_list(std::size_t n) {
    LeadValues::Block list(new std::int16_t[n]);
    const std::size_t bytes = n * sizeof(std::int16_t);
    advise_huge_pages(list.get(), bytes);
    auto* storage = reinterpret_cast<unsigned char*>(list.get());
    const std::size_t threads = std::max<std::size_t>(1, processor_count());
    const std::size_t piece = std::max<std::size_t>((bytes + threads - 1) / threads, std::size_t(1) << 20);
    const std::size_t page = page_size();
    try {
        std::vector<std::jthread> touching;
        for (std::size_t at = 0; at < bytes; at += piece) {
            const std::span<unsigned char> part(storage + at, std::min(piece, bytes - at));
            touching.emplace_back([part, page] { touch_pages(part, page); });
        }
    } catch (const std::system_error& e) {
        fatal(std::string("could not start a thread to size a run: ") + e.what());
    }
    return list;
}

}  // namespace

RunBuilder::RunBuilder(UtcTime cycle, std::size_t leads, bool keep_msl)
    : cycle_(cycle), count_(leads), keep_msl_(keep_msl), leads_(leads), scales_(leads), added_(leads, 0) {}

Result<void> RunBuilder::take_grid(const LatLonGrid& grid) {
    auto held = grid_lock_.lock();
    if (grid_) {
        if (*grid_ != grid) return fail("all fields of a run must share the grid");
        return {};
    }
    std::uint64_t total = 0;
    if (__builtin_mul_overflow(std::uint64_t(count_), grid.points(), &total) || total > SIZE_MAX / 2) {
        return fail("{} leads of {} x {} points are more than memory can hold", count_, grid.ni, grid.nj);
    }
    try {
        u_ = fresh_list(total);
        v_ = fresh_list(total);
        if (keep_msl_) msl_ = fresh_list(total);
    } catch (const std::bad_alloc&) {
        u_ = {}, v_ = {}, msl_ = {};
        return fail("{} leads of {} x {} points do not fit in memory", count_, grid.ni, grid.nj);
    }
    total_ = total;
    grid_ = grid;
    return {};
}

Result<void> RunBuilder::add(std::size_t index, LeadFields fields) {
    expect(index < count_ && !added_[index], "a lead added twice or out of range");
    if (!keep_msl_) fields.msl.reset();
    // The checks of a run of this one lead, then its grid against the run's.
    const LatLonGrid grid = LatLonGrid::of(fields.u);
    auto hours = check_lead(cycle_, grid, keep_msl_, fields);
    if (!hours) return fail(std::move(hours.error()));
    const std::optional<std::size_t> msl_size =
        keep_msl_ && fields.msl ? std::optional(fields.msl->values.size()) : std::nullopt;
    if (auto r = check_shape(grid, {*hours}, fields.u.values.size(), fields.v.values.size(), msl_size); !r) return r;
    if (auto r = take_grid(grid); !r) return r;
    // Encoded straight into the lead's places: the lists are sized, and nothing else writes there.
    const std::size_t n = grid.points();
    const std::size_t at = index * n;
    LeadPlaces to{std::span(u_.get() + at, n), std::span(v_.get() + at, n), {}};
    if (keep_msl_) to.msl = std::span(msl_.get() + at, n);
    scales_[index] = encode_lead(fields, to);
    leads_[index] = *hours;
    added_[index] = 1;
    return {};
}

Result<Run> RunBuilder::finish() && {
    if (count_ == 0) return fail("no fields for the run of {}", utc_seconds_text(cycle_));
    expect(std::ranges::all_of(added_, [](char a) { return a != 0; }), "a run finished before all its leads came");
    // Every lead came through take_grid, so the grid is there.
    if (!grid_) return fail("no grid for the run of {}", utc_seconds_text(cycle_));
    // Every value of the lists is written now, and only now may a run hold them.
    std::optional<LeadValues> msl;
    if (keep_msl_) msl = LeadValues(std::move(msl_), total_, count_);
    auto run = check_lead_values(cycle_, *grid_, std::move(leads_), LeadValues(std::move(u_), total_, count_),
                                 LeadValues(std::move(v_), total_, count_), std::move(msl));
    if (!run) return run;
    run->scales = std::move(scales_);
    return run;
}

}  // namespace mrv::wind
